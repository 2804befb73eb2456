#pragma once

#include <cstdint>
#include <vector>

#include "cpk/cpk_header.h"
#include "platform/file.h"

namespace zarn {

// Puts header and entry table of an archive on disk and remembers what is there.
//
// kCrashSafe keeps the file readable as it stands at every moment, for readers that
// have no recovery code: the header's tableOffset is the commit pointer. A table is
// never rewritten where the header points; it is written and synced somewhere else
// first and the header (one small write) is switched to it, then synced. So a new
// table that would land on the committed one is first published beyond both
// ("aside"), then written at its final place, and the file is cut back to the end of
// the table. The same holds for item blocks appended over the table's place:
// MoveTableAside publishes the committed table past the coming one before the block
// is written. A kill between the steps leaves either the old or the new state; at
// worst a gap in the data area that no entry uses, or bytes past endOffset.
//
// kInPlace writes the table where it belongs and the header after it, without syncs;
// a crash between a block written over the old table and the commit leaves the
// archive unreadable. For archives that are thrown away when building them fails.
//
// One thread at a time, like the archive that owns it.
class CpkCommitWriter {
  public:
    enum class Mode { kCrashSafe, kInPlace };

    // The state on disk now, in `file`, which must outlive the writer's use.
    void Attach(const platform::File& file, const CpkHeader& header,
                std::vector<unsigned char> table);
    void Detach();
    void SetMode(Mode mode) { mode_ = mode; }
    Mode GetMode() const { return mode_; }

    // Before a block of `blockSize` bytes is written at `blockOffset`: when it would
    // land on the committed table, keeps that table readable at `aside`, which must lie
    // past everything written before the next commit. With `room`, the table goes
    // that much further still when the format allows, so that the blocks of the
    // coming `room` bytes do not move it again. No-op in place.
    bool MoveTableAside(uint32_t blockOffset, uint32_t blockSize, uint32_t aside,
                        uint32_t room = 0);
    // Makes `header` and `table` (written at header.tableOffset) the state on disk.
    // False when a write failed; the state on disk is then still a consistent one.
    bool Commit(const CpkHeader& header, std::vector<unsigned char> table);

    const CpkHeader& CommittedHeader() const { return committedHeader_; }
    const std::vector<unsigned char>& CommittedTable() const { return committedTable_; }

  private:
    bool Publish(const CpkHeader& header, const std::vector<unsigned char>& table);
    bool Sync() const;

    const platform::File* file_ = nullptr;
    Mode mode_ = Mode::kCrashSafe;
    CpkHeader committedHeader_;
    std::vector<unsigned char> committedTable_;
};

}  // namespace zarn
