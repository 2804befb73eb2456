/*
 * Keeps in memory the header and table that are on disk, and writes new states so a reader sees
 * either the old one or the new one. Publish writes the table and syncs, then writes the header
 * and syncs, and only then records the new state. MoveTableAside republishes the committed table
 * past coming block writes. Commit publishes an overlapping new table aside first, then writes it
 * at its place and truncates. Attach must come first, since every other call uses the attached
 * file.
 */
#include "cpk/cpk_commit_writer.h"

#include <algorithm>
#include <limits>

namespace zarn {
namespace {

// The ranges are half-open: [0,10) and [10,20) do not overlap.
bool Overlaps(uint64_t start1, uint64_t length1, uint64_t start2, uint64_t length2) {
    return start1 < start2 + length2 && start2 < start1 + length1;
}

CpkHeader MovedTo(CpkHeader header, uint64_t tableOffset, uint64_t tableBytes) {
    header.tableOffset = static_cast<uint32_t>(tableOffset);
    header.endOffset = static_cast<uint32_t>(tableOffset + tableBytes);
    return header;
}

// Header offsets are 32-bit, so an end above 4,294,967,295 cannot be recorded.
bool FitsFormat(uint64_t end) {
    return end <= std::numeric_limits<uint32_t>::max();
}

}  // namespace

void CpkCommitWriter::Attach(const platform::File& file, const CpkHeader& header,
                             std::vector<unsigned char> table) {
    file_ = &file;
    committedHeader_ = header;
    committedTable_ = std::move(table);
}

void CpkCommitWriter::Detach() {
    file_ = nullptr;
    committedHeader_ = CpkHeader();
    committedTable_.clear();
}

bool CpkCommitWriter::Sync() const {
    return mode_ == Mode::kInPlace || file_->Sync();
}

bool CpkCommitWriter::Publish(const CpkHeader& header, const std::vector<unsigned char>& table) {
    unsigned char headerBytes[CpkHeader::kSize];
    header.Encode(headerBytes);
    // Table (and any block written before) durable first, then the header that
    // points at it.
    if (!file_->WriteFullyAt(table.data(), table.size(), header.tableOffset) || !Sync()) {
        return false;
    }
    // The committed state is recorded only after both writes and syncs succeed, so a failure keeps
    // the previous state as the one remembered.
    if (!file_->WriteFullyAt(headerBytes, sizeof headerBytes, 0) || !Sync()) return false;
    committedHeader_ = header;
    committedTable_ = table;
    return true;
}

bool CpkCommitWriter::MoveTableAside(uint32_t blockOffset, uint32_t blockSize, uint32_t aside,
                                     uint32_t room) {
    if (mode_ == Mode::kInPlace ||
        !Overlaps(blockOffset, blockSize, committedHeader_.tableOffset, committedTable_.size())) {
        return true;
    }
    const uint64_t committedEnd = uint64_t{committedHeader_.tableOffset} + committedTable_.size();
    // An aside position before the committed table's end would overwrite that table, so the move
    // is refused.
    if (aside < committedEnd || !FitsFormat(uint64_t{aside} + committedTable_.size())) {
        return false;
    }
    uint64_t place = uint64_t{aside} + room;
    // When room would pass the 32-bit limit, it is dropped. For example, aside 4,290,000,000 plus
    // 16 MiB gives 4,306,777,216, so the table goes at aside itself.
    if (!FitsFormat(place + committedTable_.size())) place = aside;
    return Publish(MovedTo(committedHeader_, place, committedTable_.size()), committedTable_);
}

bool CpkCommitWriter::Commit(const CpkHeader& header, std::vector<unsigned char> table) {
    if (mode_ == Mode::kCrashSafe &&
        Overlaps(header.tableOffset, table.size(), committedHeader_.tableOffset,
                 committedTable_.size())) {
        // Aside lies past both tables. A new table at 1000 and an old one at 1100, each 200 bytes,
        // give aside = max(1200, 1300) = 1300.
        const uint64_t aside =
            std::max(uint64_t{header.tableOffset} + table.size(),
                     uint64_t{committedHeader_.tableOffset} + committedTable_.size());
        if (!FitsFormat(aside + table.size()) ||
            !Publish(MovedTo(header, aside, table.size()), table)) {
            return false;
        }
    }
    // By now the header points at the aside copy, which lies past both tables, so writing the
    // table at its final place cannot touch what is committed.
    if (!Publish(header, table)) return false;
    // Whatever was published aside lies past the end now.
    const int64_t size = file_->Size();
    if (mode_ == Mode::kCrashSafe && size > static_cast<int64_t>(header.endOffset)) {
        // Cuts off the aside copy and any earlier moved tables, which all lie beyond endOffset.
        return file_->Truncate(header.endOffset);
    }
    return true;
}

}  // namespace zarn
