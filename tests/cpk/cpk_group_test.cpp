// Groups of changes sharing one commit: what they may reuse before the commit, and
// what abandoning them leaves.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "cpk/cpk_archive.h"
#include "cpk/cpk_block.h"
#include "cpk/cpk_path_key.h"
#include "cpk/cpk_verifier.h"
#include "cpk_test_support.h"

namespace zarn {
namespace {

using test::CpkTest;

// The header on disk, as a reader opening the file now would see it.
CpkHeader HeaderOnDisk(const std::string& path) {
    const std::string bytes = test::ReadFile(path);
    return CpkHeader::Decode(reinterpret_cast<const unsigned char*>(bytes.data()));
}

uint32_t OffsetOf(const CpkArchive& archive, const std::string& name) {
    return archive.Entry(archive.Find(CpkPathKey(name))).offset;
}

TEST_F(CpkTest, GroupReusesOnlyRegionsFreeBeforeItAndCommitsOnce) {
    CpkArchive archive;
    ASSERT_TRUE(archive.Create(ArchivePath()));
    ASSERT_GE(AddSized(archive, "hole", 1000), 0);
    ASSERT_GE(AddSized(archive, "old", 1000), 0);
    ASSERT_GE(AddSized(archive, "gone", 1000), 0);
    ASSERT_GE(AddSized(archive, "keep", 100), 0);
    const uint32_t holeOffset = OffsetOf(archive, "hole");
    const uint32_t oldOffset = OffsetOf(archive, "old");
    const uint32_t goneOffset = OffsetOf(archive, "gone");
    ASSERT_TRUE(archive.DeleteKey(CpkPathKey("hole")));
    const CpkHeader before = HeaderOnDisk(ArchivePath());

    ASSERT_TRUE(archive.BeginGroup());
    EXPECT_FALSE(archive.BeginGroup());
    // The replaced and the deleted item's regions are live on disk until the commit.
    ASSERT_GE(AddSized(archive, "old", 600), 0);
    ASSERT_TRUE(archive.DeleteKey(CpkPathKey("gone")));
    ASSERT_GE(AddSized(archive, "new1", 500), 0);
    ASSERT_GE(AddSized(archive, "new2", 500), 0);
    EXPECT_NE(archive.AddDirectoryChain("dir\\sub"), CpkArchive::kNoKey);
    for (const char* name : {"old", "new1", "new2"}) {
        const uint32_t offset = OffsetOf(archive, name);
        EXPECT_FALSE(offset >= oldOffset && offset < goneOffset + 1000) << name;
    }
    // The region free before the group is reused.
    EXPECT_EQ(OffsetOf(archive, "old"), holeOffset);
    const CpkHeader during = HeaderOnDisk(ArchivePath());
    EXPECT_EQ(during.entryCount, before.entryCount);
    EXPECT_EQ(during.liveCount, before.liveCount);

    ASSERT_TRUE(archive.CommitGroup());
    EXPECT_FALSE(archive.InGroup());
    archive.Close();
    ASSERT_TRUE(archive.Open(ArchivePath()));
    EXPECT_TRUE(CpkVerifier(archive).Run().empty());
    for (const char* name : {"old", "new1", "new2", "keep", "dir\\sub"}) {
        EXPECT_GE(archive.Find(CpkPathKey(name)), 0) << name;
    }
    EXPECT_LT(archive.Find(CpkPathKey("gone")), 0);
    EXPECT_EQ(archive.Entry(archive.Find(CpkPathKey("old"))).storedSize + 3 + 58, 600u);
    // A later group may reuse what the committed one freed.
    ASSERT_TRUE(archive.BeginGroup());
    ASSERT_GE(AddSized(archive, "again", 1000), 0);
    const uint32_t again = OffsetOf(archive, "again");
    EXPECT_TRUE(again == oldOffset || again == goneOffset) << again;
    ASSERT_TRUE(archive.CommitGroup());
    EXPECT_TRUE(prompter_.Questions().empty());
}

// Abandoning, a commit refused for a reserved file never committed, and Close
// all leave the committed state, and the archive goes on working.
TEST_F(CpkTest, DroppedGroupsLeaveTheCommittedState) {
    enum class Drop { kAbandon, kReservedLeftOpen, kClose };
    for (const Drop drop : {Drop::kAbandon, Drop::kReservedLeftOpen, Drop::kClose}) {
        SCOPED_TRACE(static_cast<int>(drop));
        std::filesystem::remove(ArchivePath());
        CpkArchive archive;
        ASSERT_TRUE(archive.Create(ArchivePath()));
        ASSERT_GE(AddSized(archive, "a", 3000), 0);
        ASSERT_GE(AddSized(archive, "b", 200), 0);
        ASSERT_TRUE(archive.DeleteKey(CpkPathKey("b")));
        const std::string committed = test::ReadFile(ArchivePath());
        const CpkEntry a = archive.Entry(archive.Find(CpkPathKey("a")));

        ASSERT_TRUE(archive.BeginGroup());
        ASSERT_GE(AddSized(archive, "a", 5000), 0);  // onto the end: the table moves aside
        ASSERT_GE(AddSized(archive, "c", 100), 0);   // into b's old region
        ASSERT_NE(archive.AddDirectory("d", 0), CpkArchive::kNoKey);
        if (drop == Drop::kAbandon) archive.AbandonGroup();
        if (drop == Drop::kReservedLeftOpen) {
            const CpkBlock block = CpkBlock::ForContent("e", "content", CpkBlock::Storage::kStore);
            ASSERT_GE(archive.AddFile("e", 0, block.entry), 0);
            EXPECT_FALSE(archive.CommitGroup());
        }
        if (drop == Drop::kClose) {
            archive.Close();
            ASSERT_TRUE(archive.Open(ArchivePath()));
        }
        EXPECT_FALSE(archive.InGroup());
        for (const char* name : {"c", "d", "e"}) {
            EXPECT_LT(archive.Find(CpkPathKey(name)), 0) << name;
        }
        const int slot = archive.Find(CpkPathKey("a"));
        ASSERT_GE(slot, 0);
        EXPECT_EQ(archive.Entry(slot).offset, a.offset);
        EXPECT_EQ(archive.Entry(slot).storedSize, a.storedSize);
        EXPECT_EQ(archive.Header().liveCount, 1u);
        // The committed data area is untouched.
        EXPECT_EQ(test::ReadFile(ArchivePath()).substr(a.offset, 3000),
                  committed.substr(a.offset, 3000));

        ASSERT_GE(AddSized(archive, "f", 100), 0);
        archive.Close();
        ASSERT_TRUE(archive.Open(ArchivePath()));
        EXPECT_TRUE(CpkVerifier(archive).Run().empty());
        EXPECT_GE(archive.Find(CpkPathKey("f")), 0);
        EXPECT_EQ(archive.Header().liveCount, 2u);
    }
    EXPECT_TRUE(prompter_.Questions().empty());
}

TEST_F(CpkTest, TableGrowsInsideAGroup) {
    CpkArchive archive;
    ASSERT_TRUE(archive.Create(ArchivePath()));
    ASSERT_TRUE(FillWithDirectories(archive, 4990));
    ASSERT_TRUE(archive.BeginGroup());
    for (int i = 0; i < 20; ++i) {
        ASSERT_GE(AddSized(archive, "f" + std::to_string(i), 1000 + i), 0);
    }
    EXPECT_EQ(archive.Header().capacity, 10000u);
    EXPECT_EQ(HeaderOnDisk(ArchivePath()).capacity, 5000u);
    ASSERT_TRUE(archive.CommitGroup());
    archive.Close();
    ASSERT_TRUE(archive.Open(ArchivePath()));
    EXPECT_EQ(archive.Header().capacity, 10000u);
    EXPECT_EQ(archive.FileSize(), archive.Header().endOffset);
    EXPECT_TRUE(CpkVerifier(archive).Run().empty());
    EXPECT_GE(archive.Find(CpkPathKey("f19")), 0);
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

using test::CpkTest;

// A change that fails half-way outside a group must not leave its half-made table
// for the next commit: an inserted, never counted slot would push the last entry out
// of the table. The failure is a write refused by the file-size limit, in a child.
TEST_F(CpkTest, FailedChangeOutsideAGroupLosesNothing) {
    std::vector<std::string> names = {"a", "b", "c", "d"};
    const auto highest = *std::max_element(
        names.begin(), names.end(), [](auto& x, auto& y) { return CpkPathKey(x) < CpkPathKey(y); });
    std::string inserted = "n0";  // a key below the highest one, so the insert shifts it
    for (int i = 1; CpkPathKey(inserted) > CpkPathKey(highest); ++i) {
        inserted = "n" + std::to_string(i);
    }
    {
        CpkArchive archive;
        ASSERT_TRUE(archive.Create(ArchivePath()));
        for (const std::string& name : names) ASSERT_GE(AddSized(archive, name, 100), 0);
    }
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            CpkArchive archive;
            if (!archive.Open(ArchivePath())) _exit(2);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            const rlimit saved = limit;
            limit.rlim_cur = std::filesystem::file_size(ArchivePath());
            setrlimit(RLIMIT_FSIZE, &limit);
            if (AddSized(archive, inserted, 4096) >= 0) _exit(3);  // the append cannot land
            setrlimit(RLIMIT_FSIZE, &saved);
            if (!archive.DeleteKey(CpkPathKey("a"))) _exit(4);  // a commit after the failure
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
    CpkArchive reopened;
    ASSERT_TRUE(reopened.Open(ArchivePath()));
    EXPECT_LT(reopened.Find(CpkPathKey("a")), 0);
    for (const char* name : {"b", "c", "d"}) EXPECT_GE(reopened.Find(CpkPathKey(name)), 0) << name;
    EXPECT_LT(reopened.Find(CpkPathKey(inserted)), 0);
    EXPECT_EQ(CpkVerifier(reopened).Run(), std::vector<std::string>{});
}

}  // namespace
}  // namespace zarn
