// A writer killed with SIGKILL at any moment leaves an archive that opens as it stands,
// passes cpktool verify, keeps every committed item byte for byte, and holds the
// interrupted item (or group of changes) completely or not at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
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

enum Event : int32_t { kReady, kAdded, kDeleting, kGroupCommitted };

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

// Runs `writer` (given the pipe to tell on) in a child, kills it `delayUs` after it has
// opened the archive, and hands every other event it told to `told`.
void RunAndKill(int delayUs, const std::function<void(int)>& writer,
                const std::function<void(Event, int32_t)>& told) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        writer(fds[1]);
        ::_exit(5);
    }
    ::close(fds[1]);
    int32_t record[2];
    bool killed = false;
    while (::read(fds[0], record, sizeof record) == sizeof record) {
        if (record[0] == kReady && !killed) {
            ::usleep(static_cast<useconds_t>(delayUs));
            ::kill(child, SIGKILL);
            killed = true;
        } else if (record[0] != kReady) {
            told(static_cast<Event>(record[0]), record[1]);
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
        RunAndKill(
            delay(random), [&](int fd) { Writer(ArchivePath(), next, fd); },
            [&](Event event, int32_t index) {
                if (event == kAdded) committed.insert(index);
                if (event == kDeleting) committed.erase(index);
            });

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

// Group `group` adds three files, replaces one of the group before and deletes one of
// the group before that. A seed of -1 deletes.
struct Change {
    std::string name;
    int32_t seed;
};

std::string GroupItem(int32_t group, char which) {
    return "g" + std::to_string(group % 7) + "\\n" + std::to_string(group) + which;
}

std::vector<Change> ChangesOf(int32_t group) {
    std::vector<Change> changes;
    for (int32_t k = 0; k < 3; ++k) {
        changes.push_back({GroupItem(group, static_cast<char>('a' + k)), group * 10 + k});
    }
    if (group >= 1) changes.push_back({GroupItem(group - 1, 'a'), group * 10 + 5});
    if (group >= 2) changes.push_back({GroupItem(group - 2, 'b'), -1});
    return changes;
}

using Contents = std::map<std::string, std::string>;

void ApplyGroup(int32_t group, Contents& contents) {
    for (const Change& change : ChangesOf(group)) {
        if (change.seed < 0) {
            contents.erase(change.name);
        } else {
            contents[change.name] = ContentOf(change.seed);
        }
    }
}

// The writer: runs groups from `next` on for ever and tells each one committed.
[[noreturn]] void GroupWriter(const std::string& path, int32_t next, int fd) {
    CpkArchive archive;
    if (!archive.Create(path)) ::_exit(2);
    Tell(fd, kReady, 0);
    for (int32_t group = next;; ++group) {
        if (!archive.BeginGroup()) ::_exit(4);
        for (const Change& change : ChangesOf(group)) {
            if (change.seed < 0) {
                archive.DeleteKey(CpkPathKey(change.name));
                continue;
            }
            // Stored, not compressed: the kills are to fall inside groups, and
            // compressing would take most of the writer's time.
            const std::string leaf = change.name.substr(change.name.rfind('\\') + 1);
            const CpkBlock block =
                CpkBlock::ForContent(leaf, ContentOf(change.seed), CpkBlock::Storage::kStore);
            if (!AddBlock(archive, change.name, block)) {
                ::_exit(4);
            }
        }
        if (!archive.CommitGroup()) ::_exit(4);
        Tell(fd, kGroupCommitted, group);
    }
}

Contents ReadContents(CpkArchive& archive) {
    Contents contents;
    for (int slot = 0; slot < archive.EntryCount(); ++slot) {
        const CpkEntry& entry = archive.Entry(slot);
        if (!entry.IsLive() || entry.IsDirectory()) continue;
        std::string path;
        const auto item = archive.OpenItem(slot, 0, false);
        if (!archive.FullPath(entry.key, path) || !item) return {{"unreadable", path}};
        contents[path].assign(reinterpret_cast<const char*>(item->Buffer()), item->Size());
    }
    return contents;
}

// Names the first item where `actual` and `expected` differ.
std::string Difference(const Contents& actual, const Contents& expected) {
    for (const auto& [name, content] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end()) return name + " missing";
        if (found->second != content) return name + " differs";
    }
    for (const auto& [name, content] : actual) {
        if (expected.count(name) == 0) return name + " present";
    }
    return {};
}

TEST_F(CpkTest, KilledGroupWritersLeaveTheStateBeforeOrAfterTheGroup) {
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> delay(0, 30000);
    Contents committed;
    int32_t next = 0;
    for (int kill = 0; kill < 220; ++kill) {
        int32_t lastTold = next - 1;
        RunAndKill(
            delay(random), [&](int fd) { GroupWriter(ArchivePath(), next, fd); },
            [&](Event event, int32_t group) {
                if (event == kGroupCommitted) lastTold = group;
            });

        std::string output;
        ASSERT_EQ(test::RunCpktool({"verify", ArchivePath()}, &output), 0)
            << "after kill " << kill << ":\n"
            << output;
        CpkArchive archive;
        ASSERT_TRUE(archive.Open(ArchivePath())) << kill;
        const Contents contents = ReadContents(archive);
        for (; next <= lastTold; ++next) ApplyGroup(next, committed);
        // The group in flight is there completely or not at all.
        Contents after = committed;
        ApplyGroup(next, after);
        if (Difference(contents, after).empty()) {
            committed = std::move(after);
            ++next;
        } else {
            ASSERT_EQ(Difference(contents, committed), "")
                << "after kill " << kill << " in group " << next;
        }
    }
    EXPECT_TRUE(prompter_.Questions().empty());
}

}  // namespace
}  // namespace zarn
