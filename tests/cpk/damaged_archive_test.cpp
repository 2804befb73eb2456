// Damaged archives are bad input: refused with a report, or read without a crash,
// a hang or a read outside the file (the suite also runs under ASan).
#include <gtest/gtest.h>

#include <functional>

#include "cpk/cpk_archive.h"
#include "cpk/cpk_block.h"
#include "cpk/cpk_path_key.h"
#include "cpk/cpk_verifier.h"
#include "cpk_test_support.h"

namespace zarn {
namespace {

using test::CpkTest;

// A small valid archive: its table cut down to a few slots so that every truncation
// can be tried. Holds a\b (directories), a\b\lzo.txt, a\stored.bin, top.txt.
std::string SmallArchive(const std::string& scratch) {
    {
        // The braces end the archive object before the file is read back, so the bytes taken below
        // are those of a closed archive.
        CpkArchive archive;
        archive.Create(scratch);
        const std::string text(3000, 'k');
        AddBlock(archive, "a\\b\\lzo.txt",
                 CpkBlock::ForContent("lzo.txt", text, CpkBlock::Storage::kLzo));
        AddBlock(archive, "a\\stored.bin",
                 CpkBlock::ForContent("stored.bin", "0123456789", CpkBlock::Storage::kStore));
        AddBlock(archive, "top.txt",
                 CpkBlock::ForContent("top.txt", "top", CpkBlock::Storage::kStore));
    }
    std::string bytes = test::ReadFile(scratch);
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    // The header is shrunk so that the table ends the file with exactly two free slots. Table
    // slots are 28 bytes apart; with 5 entries, capacity becomes 7 and endOffset tableOffset +
    // 196. Everything past that is cut off.
    CpkHeader header = CpkHeader::Decode(data);
    header.capacity = header.entryCount + 2;
    header.endOffset = header.tableOffset + header.capacity * 28;
    header.Encode(data);
    bytes.resize(header.endOffset);
    return bytes;
}

// Everything a reader or writer may do with an archive that opened.
void Exercise(CpkArchive& archive) {
    // Findings are thrown away here: for a damaged archive that opened, the only requirement is
    // that each call returns without a crash, a hang or an out-of-file read.
    CpkVerifier(archive).Run();
    // Every slot is visited, live or not, because damage may sit in any of them.
    for (int slot = 0; slot < archive.EntryCount(); ++slot) {
        const CpkEntry entry = archive.Entry(slot);
        std::string path;
        archive.FullPath(entry.key, path);
        archive.ListFiles(entry.key);
        archive.ListDirs(entry.key);
        for (const bool raw : {false, true}) {
            // Both the decoded and the raw form of each item are opened.
            if (auto item = archive.OpenItem(slot, 0, raw)) {
                // The volatile sink forces every one of the Available() bytes to be read, so a
                // buffer shorter than it claims shows up under ASan.
                volatile unsigned char sink = 0;
                for (uint32_t i = 0; i < item->Available(); ++i) sink = sink ^ item->Data()[i];
            }
        }
    }
    // Writing is exercised too: a directory is added, then every key still live is deleted from
    // the last slot down. Liveness is checked again at each step, so a slot emptied in the
    // meantime is skipped.
    archive.AddDirectory("new", 0);
    for (int slot = archive.EntryCount() - 1; slot >= 0; --slot) {
        if (archive.Entry(slot).IsLive()) archive.DeleteKey(archive.Entry(slot).key);
    }
}

TEST_F(CpkTest, EveryTruncationIsRefused) {
    // The untouched bytes must open and verify with no findings, so each refusal in the loop below
    // comes from the cut alone.
    const std::string bytes = SmallArchive(dir_ / "scratch.cpk");
    {
        test::WriteFile(ArchivePath(), bytes);
        CpkArchive archive;
        ASSERT_TRUE(archive.Open(ArchivePath()));
        ASSERT_TRUE(CpkVerifier(archive).Run().empty());
    }
    // Every proper prefix is tried, from the empty file up to one byte short. The full length is
    // left out.
    for (size_t length = 0; length < bytes.size(); ++length) {
        test::WriteFile(ArchivePath(), bytes.substr(0, length));
        CpkArchive archive;
        EXPECT_FALSE(archive.Open(ArchivePath())) << length;
    }
}

struct Damage {
    const char* what;
    // When this is true, the verifier must still report something.
    bool opens;  // still opens (and is then exercised); else Open refuses it
    // Edits the decoded header and all capacity table slots, which are then encoded back over a
    // fresh copy of the good bytes.
    std::function<void(CpkHeader&, std::vector<CpkEntry>&)> apply;
};

int SlotOf(const std::vector<CpkEntry>& entries, const char* path) {
    // Returns the first live slot whose key matches the path, or -1 when there is none.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].key == CpkPathKey(path) && entries[i].IsLive()) return static_cast<int>(i);
    }
    return -1;
}

TEST_F(CpkTest, HandDamagedArchivesAreRefusedOrReadSafely) {
    const std::string good = SmallArchive(dir_ / "scratch.cpk");
    // The first group must make Open fail. The rest leave an archive that opens but must draw
    // verifier findings and survive Exercise.
    const Damage damages[] = {
        {"magic", false, [](CpkHeader& h, auto&) { h.magic = 0x1A545353; }},
        {"huge capacity", false, [](CpkHeader& h, auto&) { h.capacity = 0x7FFFFFFF; }},
        {"table past the end", false,
         [](CpkHeader& h, auto&) {
             // Both offsets move together, so the header stays consistent with itself while
             // pointing past the file.
             h.tableOffset += 4096;
             h.endOffset += 4096;
         }},
        {"table in the header", false, [](CpkHeader& h, auto&) { h.tableOffset = 100; }},
        {"end offset", false, [](CpkHeader& h, auto&) { h.endOffset -= 28; }},
        {"entry count", false, [](CpkHeader& h, auto&) { h.entryCount = h.capacity + 1; }},
        {"free count", false, [](CpkHeader& h, auto&) { h.freeCount = 3; }},
        {"unsorted", false, [](CpkHeader&, auto& e) { std::swap(e[0], e[2]); }},
        {"block past the data area", false,
         [](CpkHeader&, auto& e) { e[1].storedSize = 0xFFFFFF00; }},
        {"block in the header", false, [](CpkHeader&, auto& e) { e[1].offset = 8; }},
        {"parent loop", true,
         [](CpkHeader&, auto& e) {
             // The parent of a becomes its own child a\b, forming a cycle that any walk up the
             // parents has to stop on.
             e[static_cast<size_t>(SlotOf(e, "a"))].parentKey = CpkPathKey("a\\b");
         }},
        {"self parent", true,
         [](CpkHeader&, auto& e) {
             e[static_cast<size_t>(SlotOf(e, "a"))].parentKey = CpkPathKey("a");
         }},
        {"missing parent", true,
         [](CpkHeader&, auto& e) {
             // An arbitrary key is made the parent of top.txt.
             e[static_cast<size_t>(SlotOf(e, "top.txt"))].parentKey = 12345;
         }},
        {"huge unpacked size", true,
         [](CpkHeader&, auto& e) {
             e[static_cast<size_t>(SlotOf(e, "a\\b\\lzo.txt"))].unpackedSize = 0xFFFFFFF0;
         }},
        {"trailer size zero", true,
         [](CpkHeader&, auto& e) { e[static_cast<size_t>(SlotOf(e, "top.txt"))].trailerSize = 0; }},
        {"unknown method", true,
         [](CpkHeader&, auto& e) { e[static_cast<size_t>(SlotOf(e, "top.txt"))].method = 7; }},
        {"live count", true, [](CpkHeader& h, auto&) { h.liveCount = 0; }},
    };
    for (const Damage& damage : damages) {
        std::string bytes = good;
        auto* data = reinterpret_cast<unsigned char*>(bytes.data());
        CpkHeader header = CpkHeader::Decode(data);
        const uint32_t tableOffset = header.tableOffset;
        std::vector<CpkEntry> entries;
        // Free slots are decoded as well, so the same count is encoded back and damage may reach
        // them.
        for (uint32_t i = 0; i < header.capacity; ++i) {
            entries.push_back(CpkEntry::Decode(data + tableOffset + i * 28));
        }
        damage.apply(header, entries);
        // The header is re-encoded even when only entries changed, which is harmless since
        // unchanged fields encode to the same bytes.
        header.Encode(data);
        for (uint32_t i = 0; i < entries.size(); ++i)
            entries[i].Encode(data + tableOffset + i * 28);
        test::WriteFile(ArchivePath(), bytes);

        CpkArchive archive;
        // A refusal must also put a question to the prompter; a silent failure does not pass.
        ASSERT_EQ(archive.Open(ArchivePath()), damage.opens) << damage.what;
        if (!damage.opens) {
            EXPECT_FALSE(prompter_.Questions().empty()) << damage.what;
            continue;
        }
        EXPECT_FALSE(CpkVerifier(archive).Run().empty()) << damage.what;
        Exercise(archive);
    }
}

TEST_F(CpkTest, NameWithoutTerminatorIsReported) {
    std::string bytes = SmallArchive(dir_ / "scratch.cpk");
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    const CpkHeader header = CpkHeader::Decode(data);
    for (uint32_t i = 0; i < header.entryCount; ++i) {
        const CpkEntry entry = CpkEntry::Decode(data + header.tableOffset + i * 28);
        if (entry.key != CpkPathKey("a")) continue;
        // The trailer follows the stored data at offset + storedSize. Filling all trailerSize
        // bytes of entry a with 'A' leaves no terminator in it, so any read of a's name has to
        // stop at the trailer's end.
        std::fill_n(bytes.begin() + entry.offset + entry.storedSize, entry.trailerSize, 'A');
    }
    test::WriteFile(ArchivePath(), bytes);
    CpkArchive archive;
    ASSERT_TRUE(archive.Open(ArchivePath()));
    std::string path;
    // Building the path of a\b needs its parent's name, so the call must fail and report rather
    // than run on into the following bytes.
    EXPECT_FALSE(archive.FullPath(CpkPathKey("a\\b"), path));
    EXPECT_FALSE(prompter_.Questions().empty());
    EXPECT_FALSE(CpkVerifier(archive).Run().empty());
    Exercise(archive);
}

}  // namespace
}  // namespace zarn
