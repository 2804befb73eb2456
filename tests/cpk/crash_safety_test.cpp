// A writer killed with SIGKILL at any moment leaves an archive that opens as it stands,
// passes cpktool verify, keeps every committed item byte for byte, and holds the
// interrupted item completely or not at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>
#include <set>

#include "cpk/cpk_archive.h"
#include "cpk/cpk_block.h"
#include "cpk/cpk_path_key.h"
#include "cpk_test_support.h"
#include "cpktool_runner.h"

namespace zarn {
namespace {

using test::CpkTest;

enum Event : int32_t { kReady, kAdded, kDeleting };

std::string NameOf(int32_t index) {
    return "d" + std::to_string(index % 5) + "\\f" + std::to_string(index);
}

// Sizes vary so that blocks go both into freed regions and onto the end.
std::string ContentOf(int32_t index) {
    std::string content(static_cast<size_t>((index * 7919) % 60000 + 1), '\0');
    for (size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>((i * (index + 3)) / 5);
    }
    return content;
}

void Tell(int fd, Event event, int32_t index) {
    const int32_t record[2] = {event, index};
    if (::write(fd, record, sizeof record) != sizeof record) ::_exit(3);
}

// The writer: adds items from `next` on for ever, deleting an older one now and then,
// and tells the parent about every addition that returned and every deletion
// before it begins.
[[noreturn]] void Writer(const std::string& path, int32_t next, int fd) {
    CpkArchive archive;
    if (!archive.Create(path)) ::_exit(2);
    Tell(fd, kReady, 0);
    for (int32_t index = next;; ++index) {
        const auto storage = index % 2 == 0 ? CpkBlock::Storage::kLzo : CpkBlock::Storage::kStore;
        const std::string name = NameOf(index);
        if (!AddBlock(archive, name,
                      CpkBlock::ForContent(name.substr(3), ContentOf(index), storage))) {
            ::_exit(4);
        }
        Tell(fd, kAdded, index);
        if (index % 3 == 0) {
            // Told before: once a deletion has begun the item may be gone.
            Tell(fd, kDeleting, index - 2);
            archive.DeleteKey(CpkPathKey(NameOf(index - 2)));
        }
    }
}

// Runs a writer, kills it `delayUs` after it has opened the archive, and applies what
// it reported to `committed`.
void RunAndKill(const std::string& path, int32_t next, int delayUs, std::set<int32_t>& committed) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        Writer(path, next, fds[1]);
    }
    ::close(fds[1]);
    int32_t record[2];
    bool killed = false;
    while (::read(fds[0], record, sizeof record) == sizeof record) {
        if (record[0] == kReady && !killed) {
            ::usleep(static_cast<useconds_t>(delayUs));
            ::kill(child, SIGKILL);
            killed = true;
        } else if (record[0] == kAdded) {
            committed.insert(record[1]);
        } else if (record[0] == kDeleting) {
            committed.erase(record[1]);
        }
    }
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended on its own: " << status;
}

TEST_F(CpkTest, KilledWritersLeaveSoundArchives) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delay(0, 12000);
    std::set<int32_t> committed;
    int32_t next = 0;
    for (int kill = 0; kill < 220; ++kill) {
        RunAndKill(ArchivePath(), next, delay(random), committed);

        std::string output;
        ASSERT_EQ(test::RunCpktool({"verify", ArchivePath()}, &output), 0)
            << "after kill " << kill << ":\n"
            << output;
        CpkArchive archive;
        ASSERT_TRUE(archive.Open(ArchivePath())) << kill;
        for (const int32_t index : committed) {
            EXPECT_GE(archive.Find(CpkPathKey(NameOf(index))), 0)
                << index << " lost after kill " << kill;
        }
        // Every file present, committed or interrupted, is complete.
        int32_t highest = next - 1;
        for (int slot = 0; slot < archive.EntryCount(); ++slot) {
            const CpkEntry& entry = archive.Entry(slot);
            if (!entry.IsLive() || entry.IsDirectory()) continue;
            std::string path;
            ASSERT_TRUE(archive.FullPath(entry.key, path));
            const int32_t index = std::stoi(path.substr(path.find('f') + 1));
            const auto item = archive.OpenItem(slot, 0, false);
            ASSERT_TRUE(item) << path;
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(item->Buffer()), item->Size()),
                      ContentOf(index))
                << path << " after kill " << kill;
            highest = std::max(highest, index);
        }
        next = std::max(next, highest + 1);
        if (!committed.empty()) next = std::max(next, *committed.rbegin() + 1);
    }
    EXPECT_TRUE(prompter_.Questions().empty());
}

}  // namespace
}  // namespace zarn
