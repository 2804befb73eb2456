/*
 * Exercises the archive file layout through a fixture whose prompter records reports. It checks an
 * empty archive's header and zeroed table, where appended blocks land and how the table moves
 * behind them, and how regions are freed and reused first-fit. It also covers table growth,
 * directory chains and subtree deletion, and reading items decompressed, raw and in windows.
 * Finally it checks that damaged, foreign or already held files are refused. Most tests check
 * offsets and counts in memory, then reopen or run the verifier to confirm the file agrees.
 */
#include "cpk/cpk_archive.h"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include "cpk/cpk_block.h"
#include "cpk/cpk_path_key.h"
#include "cpk/cpk_verifier.h"
#include "cpk_test_support.h"
#include "platform/file.h"

namespace zarn {
namespace {

using test::CpkTest;

TEST_F(CpkTest, NewArchiveHasTheEmptyLayout) {
    CpkArchive archive;
    ASSERT_TRUE(archive.Create(ArchivePath()));
    const std::string bytes = test::ReadFile(ArchivePath());
    // The numbers fit a 124-byte header followed by 5000 table slots of 28 bytes each: 124 + 5000
    // × 28 = 140124.
    ASSERT_EQ(bytes.size(), 140124u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("RST\x1A"));
    const CpkHeader header =
        CpkHeader::Decode(reinterpret_cast<const unsigned char*>(bytes.data()));
    EXPECT_EQ(header.version, 1u);
    EXPECT_EQ(header.tableOffset, 124u);
    EXPECT_EQ(header.field0C, 124u);
    EXPECT_EQ(header.field18, 124u);
    EXPECT_EQ(header.liveCount + header.entryCount + header.freeCount, 0u);
    EXPECT_EQ(header.capacity, 5000u);
    EXPECT_EQ(header.endOffset, 140124u);
    // Everything after the header, the whole table included, is zero bytes.
    EXPECT_EQ(bytes.find_first_not_of('\0', 124), std::string::npos);

    // Create of an existing archive opens it unchanged.
    archive.Close();
    ASSERT_TRUE(archive.Create(ArchivePath()));
    EXPECT_EQ(test::ReadFile(ArchivePath()), bytes);
    EXPECT_TRUE(prompter_.Questions().empty());
}

TEST_F(CpkTest, AppendLandsWhereTheTableWasAndTheTableMovesBehind) {
    CpkArchive archive;
    ASSERT_TRUE(archive.Create(ArchivePath()));
    // AddSized makes the whole block, data and trailer, 5000 bytes long.
    const int slot = AddSized(archive, "a.bin", 5000);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(archive.Entry(slot).offset, 124u);
    // The table moves to just past the new block, 124 + 5000 = 5124, and the end follows it, 5124
    // + 140000 = 145124, which is also the file's size.
    EXPECT_EQ(archive.Header().tableOffset, 5124u);
    EXPECT_EQ(archive.Header().endOffset, 145124u);
    EXPECT_EQ(archive.FileSize(), 145124u);
}

TEST_F(CpkTest, ReplacingAFileFreesItsWholeBlock) {
    CpkArchive archive;
    ASSERT_TRUE(archive.Create(ArchivePath()));
    const int first = AddSized(archive, "dir\\a.bin", 1000);
    const CpkEntry old = archive.Entry(first);
    const uint32_t live = archive.Header().liveCount;
    // Only letter case differs, so the key is the same and the add replaces the first file instead
    // of adding a live entry.
    const int second = AddSized(archive, "DIR\\A.bin", 2000);
    ASSERT_GE(second, 0);
    EXPECT_EQ(archive.Header().liveCount, live);
    EXPECT_EQ(archive.Header().freeCount, 1u);
    // The freed entry keeps its key and comes first; its region is data and trailer.
    ASSERT_GT(second, 0);
    const CpkEntry& freed = archive.Entry(second - 1);
    EXPECT_EQ(freed.key, old.key);
    EXPECT_TRUE(freed.IsFree());
    EXPECT_EQ(freed.offset, old.offset);
    // The freed region covers the full 1000-byte block, counted wholly as stored size, with no
    // trailer and no parent.
    EXPECT_EQ(freed.storedSize, 1000u);
    EXPECT_EQ(freed.trailerSize, 0u);
    EXPECT_EQ(freed.parentKey, 0u);
    EXPECT_EQ(archive.Find(CpkPathKey("dir\\a.bin")), second);
    EXPECT_EQ(archive.Entry(second).storedSize + archive.Entry(second).trailerSize, 2000u);
}

TEST_F(CpkTest, FreeRegionsAreReusedFirstFit) {
    CpkArchive archive;
    ASSERT_TRUE(archive.Create(ArchivePath()));
    const int hole = AddSized(archive, "hole", 1000);
    const uint32_t holeOffset = archive.Entry(hole).offset;
    ASSERT_GE(AddSized(archive, "keep", 100), 0);
    ASSERT_TRUE(archive.DeleteKey(CpkPathKey("hole")));

    // 600 bytes fit the freed 1000-byte hole, so the block starts there and the remaining 400
    // bytes stay a free entry at holeOffset + 600.
    const int fits = AddSized(archive, "fits", 600);
    EXPECT_EQ(archive.Entry(fits).offset, holeOffset);
    int freeSlot = -1;
    for (int slot = 0; slot < archive.EntryCount(); ++slot) {
        if (archive.Entry(slot).IsFree()) freeSlot = slot;
    }
    ASSERT_GE(freeSlot, 0);
    EXPECT_EQ(archive.Entry(freeSlot).offset, holeOffset + 600);
    EXPECT_EQ(archive.Entry(freeSlot).storedSize, 400u);

    const uint32_t tableOffset = archive.Header().tableOffset;
    // 1001 bytes exceed the 400-byte remainder, so this block is appended where the table was and
    // the table moves 1001 bytes further.
    const int appended = AddSized(archive, "appended", 1001);
    EXPECT_EQ(archive.Entry(appended).offset, tableOffset);
    EXPECT_EQ(archive.Header().tableOffset, tableOffset + 1001);
}

TEST_F(CpkTest, CapacityGrowsWhenTheTableWouldFill) {
    CpkArchive archive;
    ASSERT_TRUE(archive.Create(ArchivePath()));
    // After 4999 directories, one more add makes entryCount + 1 reach capacity, which triggers
    // growth.
    ASSERT_TRUE(FillWithDirectories(archive, 4999));
    ASSERT_EQ(archive.Header().entryCount, 4999u);
    EXPECT_EQ(archive.Header().capacity, 5000u);
    const uint32_t tableOffset = archive.Header().tableOffset;
    const uint32_t endOffset = archive.Header().endOffset;
    ASSERT_NE(archive.AddDirectory("last", 0), CpkArchive::kNoKey);
    // entryCount + 1 = capacity before the addition: one more step of 5000.
    EXPECT_EQ(archive.Header().capacity, 10000u);
    // A directory's block is only its trailer, the name length plus 58 as AddSized also reckons,
    // here 4 + 58 for "last".
    const uint32_t trailer = 4 + 58;
    EXPECT_EQ(archive.Header().tableOffset, tableOffset + trailer);
    // The end moves by the new block plus 5000 more table slots of 28 bytes, 140000 bytes.
    EXPECT_EQ(archive.Header().endOffset, endOffset + 140000 + trailer);
    archive.Close();

    CpkArchive reopened;
    // Reopening shows the grown capacity reached the file, and the verifier returns no messages.
    ASSERT_TRUE(reopened.Open(ArchivePath()));
    EXPECT_EQ(reopened.Header().capacity, 10000u);
    EXPECT_GE(reopened.Find(CpkPathKey("last")), 0);
    EXPECT_TRUE(CpkVerifier(reopened).Run().empty());
}

TEST_F(CpkTest, DirectoriesAndChains) {
    CpkArchive archive;
    ASSERT_TRUE(archive.Create(ArchivePath()));
    const uint32_t ui = archive.AddDirectoryChain("textures\\ui");
    EXPECT_EQ(ui, CpkPathKey("textures\\ui"));
    const uint32_t textures = CpkPathKey("textures");
    ASSERT_GE(archive.Find(textures), 0);
    EXPECT_EQ(archive.Entry(archive.Find(ui)).parentKey, textures);
    EXPECT_EQ(archive.Entry(archive.Find(textures)).parentKey, 0u);
    // This chain is refused with 0 and adds nothing, as the live count of 2 confirms.
    EXPECT_EQ(archive.AddDirectoryChain("maps.old\\x"), 0u);
    EXPECT_EQ(archive.Header().liveCount, 2u);

    // Same name in another case: the existing key, nothing written.
    const std::string before = test::ReadFile(ArchivePath());
    EXPECT_EQ(archive.AddDirectory("TEXTURES", 0), textures);
    EXPECT_EQ(test::ReadFile(ArchivePath()), before);

    const CpkEntry& dir = archive.Entry(archive.Find(ui));
    EXPECT_EQ(dir.flags, CpkEntry::kUsed | CpkEntry::kDirectory);
    EXPECT_EQ(dir.storedSize + dir.unpackedSize, 0u);
    // The block is only the trailer: the two-character name "ui" plus 58.
    EXPECT_EQ(dir.trailerSize, 2u + 58);
    std::string path;
    ASSERT_TRUE(archive.FullPath(ui, path));
    EXPECT_EQ(path, "textures\\ui");
    // Key 0 stands for the root, whose full path is empty.
    ASSERT_TRUE(archive.FullPath(0, path));
    EXPECT_EQ(path, "");
    EXPECT_TRUE(archive.ListFiles(textures).empty());
    EXPECT_EQ(archive.ListDirs(textures), std::vector<uint32_t>{ui});
    EXPECT_TRUE(CpkVerifier(archive).Run().empty());
}

TEST_F(CpkTest, DeletingADirectoryFreesItsSubtree) {
    CpkArchive archive;
    ASSERT_TRUE(archive.Create(ArchivePath()));
    // Adding "a\b\one" also creates "a" and "a\b", so after three adds five entries are live: a,
    // a\b, a\b\one, a\two and other.
    ASSERT_GE(AddSized(archive, "a\\b\\one", 100), 0);
    ASSERT_GE(AddSized(archive, "a\\two", 100), 0);
    ASSERT_GE(AddSized(archive, "other", 100), 0);
    ASSERT_EQ(archive.Header().liveCount, 5u);
    // Deleting "a" frees it and its three descendants, leaving only "other" live.
    ASSERT_TRUE(archive.DeleteKey(CpkPathKey("a")));
    EXPECT_EQ(archive.Header().liveCount, 1u);
    EXPECT_EQ(archive.Header().freeCount, 4u);
    EXPECT_LT(archive.Find(CpkPathKey("a\\b\\one")), 0);
    EXPECT_GE(archive.Find(CpkPathKey("other")), 0);
    // A second delete fails because no live entry has that key any more.
    EXPECT_FALSE(archive.DeleteKey(CpkPathKey("a")));
    EXPECT_TRUE(CpkVerifier(archive).Run().empty());
}

TEST_F(CpkTest, TooLongPathsAreRefusedWithAReport) {
    CpkArchive archive;
    ASSERT_TRUE(archive.Create(ArchivePath()));
    const uint32_t deep = archive.AddDirectory(std::string(300, 'd'), 0);
    ASSERT_NE(deep, CpkArchive::kNoKey);
    // The 30-character child of the 300-character directory is refused with kNoKey and one report,
    // and the live count shows nothing was added.
    EXPECT_EQ(archive.AddDirectory(std::string(30, 'e'), deep), CpkArchive::kNoKey);
    ASSERT_EQ(prompter_.Questions().size(), 1u);
    EXPECT_NE(prompter_.Questions()[0].text.find("is too long"), std::string::npos);
    EXPECT_EQ(archive.Header().liveCount, 1u);
}

std::string Pattern(size_t size) {
    std::string content(size, '\0');
    // Each byte value repeats three times and the values cycle below 251, giving repetitive but
    // non-uniform content.
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i / 3) % 251);
    return content;
}

TEST_F(CpkTest, OpenItemDecompressesOrGivesRawBytes) {
    CpkArchive archive;
    ASSERT_TRUE(archive.Create(ArchivePath()));
    const std::string content = Pattern(100000);
    const CpkBlock block = CpkBlock::ForContent("p.bin", content, CpkBlock::Storage::kLzo);
    ASSERT_EQ(block.entry.method, CpkEntry::kLzo);
    ASSERT_TRUE(AddBlock(archive, "x\\p.bin", block));
    const int slot = archive.Find(CpkPathKey("x\\p.bin"));

    const auto item = archive.OpenItem(slot, 0, false);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->Compressed());
    EXPECT_EQ(item->Path(), "x\\p.bin");
    ASSERT_EQ(item->Size(), content.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(item->Buffer()), item->Size()), content);

    // With raw set, the stored bytes come back as they are, equal to the block's bytes.
    const auto raw = archive.OpenItem(slot, 0, true);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->Available(), block.bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw->Data()), raw->Available()),
              block.bytes);
}

TEST_F(CpkTest, LargeStoredItemsAreReadInEightMebibyteWindows) {
    CpkArchive archive;
    ASSERT_TRUE(archive.Create(ArchivePath()));
    const std::string content = Pattern(20 << 20);
    const CpkBlock block = CpkBlock::ForContent("big", content, CpkBlock::Storage::kStore);
    ASSERT_NE(block.entry.flags & CpkEntry::kLarge, 0);
    ASSERT_TRUE(AddBlock(archive, "big", block));
    const int slot = archive.Find(CpkPathKey("big"));
    std::string read;
    // 20 MiB read from successive offsets comes back in windows of at most 8 MiB: 8 + 8 + 4.
    for (const uint32_t expected : {8u << 20, 8u << 20, 4u << 20}) {
        const auto item = archive.OpenItem(slot, static_cast<uint32_t>(read.size()), false);
        ASSERT_TRUE(item);
        // The count is capped at what remains of Size, in case the window reaches beyond the item.
        const uint32_t data =
            std::min(item->Available(), item->Size() - static_cast<uint32_t>(read.size()));
        EXPECT_EQ(data, expected);
        read.append(reinterpret_cast<const char*>(item->Buffer()), data);
    }
    EXPECT_EQ(read, content);
}

TEST_F(CpkTest, DamagedCompressedItemIsReported) {
    CpkArchive archive;
    ASSERT_TRUE(archive.Create(ArchivePath()));
    CpkBlock block = CpkBlock::ForContent("p", Pattern(50000), CpkBlock::Storage::kLzo);
    // Every seventh byte of the stored data from offset 10 on is overwritten, so decompression
    // cannot succeed.
    for (size_t i = 10; i < block.entry.storedSize; i += 7) block.bytes[i] = '\x55';
    ASSERT_TRUE(AddBlock(archive, "p", block));
    EXPECT_FALSE(archive.OpenItem(archive.Find(CpkPathKey("p")), 0, false));
    const auto questions = prompter_.Questions();
    ASSERT_FALSE(questions.empty());
    EXPECT_NE(questions.back().text.find("could not be decompressed"), std::string::npos);
}

TEST_F(CpkTest, OpenRefusesMissingAndForeignFiles) {
    CpkArchive archive;
    EXPECT_FALSE(archive.Open(dir_ / "missing.cpk"));
    // A missing file fails quietly, with no report.
    EXPECT_TRUE(prompter_.Questions().empty());

    test::WriteFile(dir_ / "foreign.cpk", std::string(200, 'z'));
    EXPECT_FALSE(archive.Open(dir_ / "foreign.cpk"));
    EXPECT_FALSE(archive.IsOpen());
    ASSERT_EQ(prompter_.Questions().size(), 1u);
    EXPECT_NE(prompter_.Questions()[0].text.find("foreign.cpk is not a game archive"),
              std::string::npos);
    // Released: another exclusive opener gets it.
    EXPECT_TRUE(platform::File::Open(dir_ / "foreign.cpk", platform::File::Mode::kReadWrite,
                                     platform::File::Sharing::kExclusive)
                    .IsOpen());
}

TEST_F(CpkTest, ArchiveIsHeldExclusively) {
    CpkArchive first;
    ASSERT_TRUE(first.Create(ArchivePath()));
    CpkArchive second;
    // The first archive still holds the file exclusively, so this open fails with a report.
    EXPECT_FALSE(second.Open(ArchivePath()));
    ASSERT_EQ(prompter_.Questions().size(), 1u);
    EXPECT_NE(prompter_.Questions()[0].text.find("could not be opened"), std::string::npos);
}

}  // namespace
}  // namespace zarn
