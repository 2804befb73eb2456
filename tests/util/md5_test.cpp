/*
 * Tests the MD5 helpers. Md5Buffer hashes in-memory data, and Md5Hex turns a digest into hex.
 * Md5File hashes a file through views of a given size, and its result is checked against Md5Buffer
 * over the same bytes, so view boundaries must not change the digest.
 */
#include "util/md5.h"

#include <gtest/gtest.h>

#include "platform/mapped_view.h"
#include "temp_dir.h"

namespace zarn {
namespace {

std::string HexOf(std::string_view data) {
    Md5Digest digest;
    Md5Buffer(data.data(), data.size(), digest);
    return Md5Hex(digest);
}

TEST(Md5, BufferMatchesPublishedVectors) {
    EXPECT_EQ(HexOf(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(HexOf("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(
        HexOf("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
        "57edf4a22be3c955ac49da2e2107b67a");
}

TEST(Md5, HexKeepsLeadingZeroDigits) {
    Md5Digest digest{};
    digest[0] = 0x0A;
    // Each byte becomes exactly two lowercase digits, so 0x0A must print as "0a", not "a", keeping
    // the result at 32 characters.
    digest[15] = 0xF0;
    EXPECT_EQ(Md5Hex(digest), "0a0000000000000000000000000000f0");
}

// Files of exactly one view, one byte more (a second view of one byte), several
// views and none at all give the digest of their bytes.
TEST(Md5, FileDigestIsIndependentOfViewBoundaries) {
    const test::TempDir dir;
    // The view size is a multiple of the allocation granularity, so every view starts at an offset
    // that is itself such a multiple.
    const uint64_t view = platform::AllocationGranularity() * 2;
    for (const uint64_t size : {view, view + 1, view * 3 - 7, uint64_t{0}}) {
        std::string content(size, '\0');
        // Bytes are i*131+7 truncated to char, so neighbouring views differ; with size 0 the loop
        // writes nothing and the file is empty.
        for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 131 + 7);
        test::WriteFile(dir / "data", content);
        Md5Digest fromFile{};
        ASSERT_TRUE(Md5File(dir / "data", fromFile, view)) << size;
        EXPECT_EQ(Md5Hex(fromFile), HexOf(content)) << size;
    }
}

TEST(Md5, MissingFileFails) {
    const test::TempDir dir;
    Md5Digest digest{};
    // Md5File is called here with its default view size, and a missing file makes it return false.
    EXPECT_FALSE(Md5File(dir / "missing", digest));
}

}  // namespace
}  // namespace zarn
