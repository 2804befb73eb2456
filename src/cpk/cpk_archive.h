#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cpk/cpk_commit_writer.h"
#include "cpk/cpk_entry.h"
#include "cpk/cpk_header.h"
#include "cpk/cpk_item.h"
#include "cpk/cpk_table.h"
#include "platform/file.h"

namespace zarn {

// One CPK archive file, opened for reading and updating in place.
//
// The file is held exclusively (no other opener, the game included) while open. The
// whole entry table lives in memory; every change writes header and table before it
// returns, so Close has nothing to write. Failures are reported through ReportError
// with the text-table keys of the archive code and give false / -1 / kNoKey. A damaged
// archive (regions, table or counts that do not fit the file, an unsorted table, a
// name without terminator, a looping parent chain) is refused with a report, never
// read outside the file.
//
// Changes are crash-safe by default (see CpkCommitWriter): a process killed at any
// moment leaves an archive that opens as it stands, with every committed item intact.
//
// Writing a file item takes three calls: AddFile reserves the entry and the place of
// its block, WriteBlock (called as often as needed) fills the block with the stored
// bytes and the trailer, CommitFile makes it part of the archive. Between AddFile and
// CommitFile no other operation may run; when a write fails, close the archive.
//
// Many changes can share one commit: between BeginGroup and CommitGroup, AddDirectory,
// CommitFile and DeleteKey change only the table in memory, and CommitGroup makes all
// of them the state on disk at once. A process killed during a group leaves the state
// of before the group; AbandonGroup (and Close) drop the group's changes.
//
// Not thread-safe: one thread at a time per archive and its items. Items from
// OpenItem must be destroyed before the archive is closed.
class CpkArchive {
  public:
    static constexpr uint32_t kNoKey = 0xFFFFFFFF;
    static constexpr size_t kMaxPathLength = 323;
    static constexpr uint32_t kLargeWindow = 8388608;  // 8 MiB
    enum class Access { kReadWrite, kReadOnly };

    CpkArchive() = default;
    ~CpkArchive() { Close(); }
    CpkArchive(const CpkArchive&) = delete;
    CpkArchive& operator=(const CpkArchive&) = delete;

    // False without a report when nothing exists at `path`.
    bool Open(const std::string& path, Access access = Access::kReadWrite);
    // Opens an existing archive, or creates an empty one (140,124 bytes).
    bool Create(const std::string& path);
    bool Close();
    bool IsOpen() const { return file_.IsOpen(); }
    // kInPlace for archives that are thrown away when building them fails.
    void SetCommitMode(CpkCommitWriter::Mode mode) { writer_.SetMode(mode); }

    const std::string& Path() const { return path_; }
    const CpkHeader& Header() const { return table_.Header(); }
    int EntryCount() const { return table_.EntryCount(); }
    const CpkEntry& Entry(int slot) const { return table_.Entry(slot); }
    uint64_t FileSize() const;

    // Slot of the live entry with `key`, or -1.
    int Find(uint32_t key) const { return table_.Find(key); }
    // Full path with '\' separators; key 0 (the root) gives the empty path.
    bool FullPath(uint32_t key, std::string& path);
    // The entry's own name, from its trailer.
    bool ReadName(uint32_t key, std::string& name);
    // The item in `slot` from `offset` bytes into its stored data: decompressed unless
    // `raw`, a stored large item in one 8 MiB window. nullptr on failure.
    std::unique_ptr<CpkItem> OpenItem(int slot, uint32_t offset, bool raw);
    // Keys of the live files / directories directly under `parentKey`, in table order.
    std::vector<uint32_t> ListFiles(uint32_t parentKey) const {
        return table_.List(parentKey, false);
    }
    std::vector<uint32_t> ListDirs(uint32_t parentKey) const {
        return table_.List(parentKey, true);
    }

    // Key of directory `name` (one component) under `parentKey`, created when
    // missing; kNoKey on failure.
    uint32_t AddDirectory(std::string_view name, uint32_t parentKey);
    // Creates the directories of a relative '\'-separated path and returns the key
    // of the last one. A dot ends the walk: the component that holds it and those
    // after it are not created (so «maps.old\x» creates nothing and gives 0).
    uint32_t AddDirectoryChain(std::string_view path);
    // Reserves a file entry for the last component of `name` under `parentKey`, with
    // flags, method and sizes of `source`; an existing entry of that path is deleted
    // first. Returns the slot, or -1.
    int AddFile(std::string_view name, uint32_t parentKey, const CpkEntry& source);
    // Writes `length` bytes at `position` inside the block of a reserved entry; a full
    // disk asks Retry/Cancel (WriteWithRetry).
    bool WriteBlock(int slot, uint32_t position, const void* data, uint32_t length);
    bool CommitFile(int slot);
    // Frees the live entry with `key` (a directory with its subtree).
    bool DeleteKey(uint32_t key);

    // Starts a group of changes; false when one is open or the archive is read-only.
    bool BeginGroup();
    // Commits the group's changes at once. When a change in the group failed or a
    // reserved file was never committed, abandons the group instead and gives false.
    bool CommitGroup();
    // Drops the group's changes: the table in memory is the one on disk again.
    void AbandonGroup();
    bool InGroup() const { return group_.open; }

  private:
    bool Refuse(const char* key);
    bool LoadTable(const CpkHeader& header, uint64_t fileSize);
    bool MakePath(uint32_t parentKey, std::string_view name, std::string& path);
    std::optional<uint32_t> Reserve(uint32_t blockSize);
    bool WriteDirTrailer(int slot, std::string_view name);
    bool Commit();
    bool MoveTableAside(uint32_t blockOffset, uint32_t blockSize);
    // A failed change leaves the table in memory half-made: a group is abandoned at
    // its end; outside a group the committed table is taken back at once, so no later
    // commit writes the half-made one.
    void Fail();
    // Takes back the table on disk; closes the archive when that fails.
    void RestoreCommitted();
    bool Writable() const { return IsOpen() && access_ == Access::kReadWrite; }

    struct GroupState {
        bool open = false;
        bool sound = true;
        bool reserved = false;     // a file slot inserted and not yet counted
        uint32_t freeRegions = 0;  // free regions the committed table has
        uint32_t startEnd = 0;     // endOffset when the group began
    };

    std::string path_;
    Access access_ = Access::kReadWrite;
    platform::File file_;
    CpkTable table_;
    CpkCommitWriter writer_;
    GroupState group_;
};

}  // namespace zarn
