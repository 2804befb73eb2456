/*
 * Tests LzoRun, which takes a single LzoRequest holding pointers, lengths and an ok flag, and
 * reports its result by filling in that request. Compressed input is made with the lzo library's
 * LZO1X-1 compressor over a patterned sample, and a scripted prompter records any message. The
 * first request value differs across the cases: 1 passes the length through untouched, 2
 * decompresses, and 3 is unknown. The damaged cases check that a failure is reported and that
 * nothing lands past the stated capacity.
 */
#include "util/lzo_run.h"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <vector>

#include "platform/prompter.h"
#include "scripted_prompter.h"

namespace zarn {
namespace {

std::vector<unsigned char> Compress(const std::vector<unsigned char>& data) {
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    // n + n/16 + 67 covers LZO1X-1's worst-case growth, so compression cannot run out of room; for
    // the 20000-byte sample that is 21317 bytes.
    std::vector<unsigned char> packed(data.size() + data.size() / 16 + 67);
    // length goes in as the buffer's capacity and comes back as the compressed size, which the
    // resize then keeps.
    lzo_uint length = packed.size();
    lzo1x_1_compress(data.data(), data.size(), packed.data(), &length, work.data());
    packed.resize(length);
    return packed;
}

std::vector<unsigned char> Sample() {
    std::vector<unsigned char> data(20000);
    // (i/7)%13 gives runs of seven equal bytes cycling through 0..12: i=0..6 give 0, i=7..13 give
    // 1, and i=91 is back to 0. The data is therefore repetitive enough to compress without being
    // all one value.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>((i / 7) % 13);
    return data;
}

class LzoRunTest : public ::testing::Test {
  protected:
    test::ScriptedPrompter prompter_;
    platform::ScopedPrompter scoped_{prompter_};
};

TEST_F(LzoRunTest, StoredMethodPassesLengthThroughAndTouchesNothing) {
    std::vector<unsigned char> input(500, 1);
    // The output is prefilled with 9 so that any write by the pass-through method would show.
    std::vector<unsigned char> output(500, 9);
    LzoRequest request{1, 0, input.data(), output.data(), 500, 0, 0};
    LzoRun(request);
    EXPECT_EQ(request.ok, 1);
    EXPECT_EQ(request.outputLength, 500u);
    EXPECT_EQ(output, std::vector<unsigned char>(500, 9));
    EXPECT_TRUE(prompter_.Questions().empty());
}

TEST_F(LzoRunTest, DecompressesLzo1x) {
    const std::vector<unsigned char> data = Sample();
    const std::vector<unsigned char> packed = Compress(data);
    std::vector<unsigned char> output(data.size());
    LzoRequest request{2,
                       0,
                       packed.data(),
                       output.data(),
                       static_cast<uint32_t>(packed.size()),
                       static_cast<uint32_t>(output.size()),
                       0};
    LzoRun(request);
    EXPECT_EQ(request.ok, 1);
    EXPECT_EQ(request.outputLength, data.size());
    EXPECT_EQ(output, data);
}

// Damaged input and too small an output are reported with the decompressor's code and
// nothing is written past the output length (the guard bytes stay).
TEST_F(LzoRunTest, DamagedDataIsReportedWithoutOverrun) {
    const std::vector<unsigned char> data = Sample();
    std::vector<unsigned char> packed = Compress(data);
    // Only the first half of the compressed stream is kept, so the decompressor runs out of input.
    std::vector<unsigned char> truncated(packed.begin(), packed.begin() + packed.size() / 2);
    struct Case {
        std::vector<unsigned char> input;
        uint32_t capacity;
    } cases[] = {{truncated, static_cast<uint32_t>(data.size())},
                 {packed, static_cast<uint32_t>(data.size() - 100)}};
    for (const Case& c : cases) {
        // 64 guard bytes of 0xEE follow the stated capacity; any overrun would change them.
        std::vector<unsigned char> output(c.capacity + 64, 0xEE);
        LzoRequest request{
            2,          0, c.input.data(), output.data(), static_cast<uint32_t>(c.input.size()),
            c.capacity, 0};
        LzoRun(request);
        EXPECT_EQ(request.ok, 0);
        EXPECT_LE(request.outputLength, c.capacity);
        EXPECT_EQ(std::vector<unsigned char>(output.end() - 64, output.end()),
                  std::vector<unsigned char>(64, 0xEE));
    }
    const auto questions = prompter_.Questions();
    ASSERT_EQ(questions.size(), 2u);
    // LZO error codes are negative, so the message shows the code after a minus sign; only the
    // first message's text is checked.
    EXPECT_NE(questions[0].text.find("MiniLzo decompression failed: -"), std::string::npos);
}

TEST_F(LzoRunTest, UnknownMethodLeavesOkAtZeroSilently) {
    unsigned char byte = 0;
    // A single byte serves as both input and output; method 3 leaves ok at 0 and asks nothing.
    LzoRequest request{3, 0, &byte, &byte, 1, 1, 0};
    LzoRun(request);
    EXPECT_EQ(request.ok, 0);
    EXPECT_TRUE(prompter_.Questions().empty());
}

}  // namespace
}  // namespace zarn
