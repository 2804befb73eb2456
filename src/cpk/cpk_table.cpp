/*
 * Keeps the in-memory header and entry table in step with two indexes: a set of live keys and a
 * free list whose positions are mirrored per slot in freePos_. Load checks a header and its
 * encoded table and builds the indexes. Adding an entry takes EnsureCapacity, then InsertSlot,
 * then Count once the caller has filled the slot. AllocateSpace places a block in a free region or
 * at the end of the data area by moving the table back, and MarkFree frees an entry with its
 * subtree. Changes touch only this copy, and EncodeTable gives the bytes to write.
 */
#include "cpk/cpk_table.h"

#include <algorithm>
#include <limits>

namespace zarn {
namespace {

constexpr uint64_t kFormatLimit = std::numeric_limits<uint32_t>::max();

// Offsets are 32-bit. A crash-safe commit may put a second copy of the table past the
// end for a moment, so that copy has to fit as well.
bool FitsFormat(uint64_t endOffset, uint64_t tableBytes) {
    // The sum is taken in 64 bits, so it cannot wrap before the comparison.
    return endOffset + tableBytes <= kFormatLimit;
}

std::string CheckHeader(const CpkHeader& header, uint64_t fileSize) {
    if (header.tableOffset < CpkHeader::kSize) return "table offset inside the header";
    // The table must end exactly at endOffset: tableOffset 124 with capacity 5000 needs endOffset
    // 140124.
    if (uint64_t{header.tableOffset} + header.TableBytes() != header.endOffset) {
        return "end offset does not match table offset and capacity";
    }
    if (header.endOffset > fileSize) return "table reaches past the end of the file";
    if (header.entryCount > header.capacity) return "more entries than table slots";
    return {};
}

std::string CheckEntry(const CpkEntry& entry, const CpkEntry* previous, uint32_t tableOffset) {
    // Order is checked on every slot below entryCount, used or not, because Find's binary search
    // runs over all of them.
    if (previous != nullptr && previous->key > entry.key) return "table not sorted by key";
    if (!entry.IsUsed()) return {};
    // BlockSize is 64-bit, so offset plus block size cannot wrap. Blocks must lie between the
    // header and the table.
    if (entry.offset < CpkHeader::kSize || entry.offset + entry.BlockSize() > tableOffset) {
        return "entry block outside the data area";
    }
    return {};
}

}  // namespace

std::string CpkTable::Load(const CpkHeader& header, const std::vector<unsigned char>& tableBytes,
                           uint64_t fileSize) {
    // Clearing first means a failed load leaves an empty table and never a mix of the old and new
    // ones.
    Clear();
    if (std::string problem = CheckHeader(header, fileSize); !problem.empty()) return problem;
    header_ = header;
    // All capacity slots are decoded, including those past entryCount, so EncodeTable writes them
    // back unchanged. tableBytes must hold capacity × 28 bytes.
    ResizeSlots(header.capacity);
    uint32_t freeFound = 0;
    for (uint32_t slot = 0; slot < header.capacity; ++slot) {
        entries_[slot] = CpkEntry::Decode(tableBytes.data() + slot * CpkEntry::kSize);
        if (slot >= header.entryCount) continue;
        const CpkEntry& entry = entries_[slot];
        const std::string problem =
            CheckEntry(entry, slot > 0 ? &entries_[slot - 1] : nullptr, header.tableOffset);
        if (!problem.empty()) {
            Clear();
            return problem + " (slot " + std::to_string(slot) + ")";
        }
        // Only live entries enter keys_. Free and unused slots do not.
        if (entry.IsLive()) keys_.insert(entry.key);
        if (entry.IsUsed() && entry.IsFree()) {
            // Free entries past freeCount are not the allocator's: leaving them out of
            // the list keeps later list updates from touching them.
            if (freeFound < header.freeCount) {
                freeList_[freeFound] = static_cast<int>(slot);
                freePos_[slot] = static_cast<int>(freeFound);
            }
            // Every free entry is counted, including those left out of the list, so the test below
            // can compare the total with freeCount.
            ++freeFound;
        }
    }
    // With fewer free entries than freeCount, the list would hold -1 where the allocator expects a
    // slot.
    if (header.freeCount > freeFound) {
        Clear();
        return "free count larger than the free entries";
    }
    return {};
}

void CpkTable::Clear() {
    // The default header is all zeros, so EntryCount is 0 after a Clear.
    header_ = CpkHeader();
    entries_.clear();
    keys_.clear();
    freeList_.clear();
    freePos_.clear();
}

void CpkTable::ResizeSlots(uint32_t slots) {
    entries_.resize(slots);
    // New slots start with -1 in both free indexes. Existing positions are kept, so growing
    // preserves the free list.
    freeList_.resize(slots, -1);
    freePos_.resize(slots, -1);
}

int CpkTable::Find(uint32_t key) const {
    int low = 0;
    int high = EntryCount() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const CpkEntry& entry = entries_[static_cast<size_t>(middle)];
        if (entry.key == key && entry.IsLive()) return middle;
        // Moving right on an equal key also steps past a non-live entry. With a free 5 in slot 0
        // and a live 5 in slot 1, the search tests slot 0, moves right and returns 1.
        if (key >= entry.key) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return -1;
}

std::vector<uint32_t> CpkTable::List(uint32_t parentKey, bool directories) const {
    std::vector<uint32_t> keys;
    // This is a linear scan over every slot below entryCount, so the cost grows with the table.
    for (int slot = 0; slot < EntryCount(); ++slot) {
        const CpkEntry& entry = Entry(slot);
        if (entry.IsLive() && entry.IsDirectory() == directories && entry.parentKey == parentKey) {
            keys.push_back(entry.key);
        }
    }
    return keys;
}

bool CpkTable::EnsureCapacity() {
    // Growth happens only when the insertion would take the last slot. With capacity 5000,
    // entryCount 4998 passes as it is, while 4999 grows capacity to 10000. This keeps InsertSlot's
    // own test from failing.
    if (uint64_t{header_.entryCount} + 1 < header_.capacity) return true;
    const uint64_t growth = uint64_t{CpkHeader::kCapacityStep} * CpkEntry::kSize;
    // Both the end and the table size grow by 5000 × 28 = 140000 bytes, and the test also leaves
    // room for the table's second copy.
    if (!FitsFormat(header_.endOffset + growth, header_.TableBytes() + growth)) return false;
    header_.capacity += CpkHeader::kCapacityStep;
    // The table's offset stays put, and only its end moves, keeping endOffset = tableOffset +
    // capacity × 28.
    header_.endOffset += static_cast<uint32_t>(growth);
    ResizeSlots(header_.capacity);
    return true;
}

int CpkTable::InsertSlot(uint32_t key) {
    const uint32_t count = header_.entryCount;
    if (uint64_t{count} + 1 >= header_.capacity) return -1;
    const auto end = entries_.begin() + count;
    // upper_bound places the new key after any equal keys, so the newest of equal keys sits
    // rightmost, where Find's rightward search ends.
    const auto at = std::upper_bound(entries_.begin(), end, key,
                                     [](uint32_t k, const CpkEntry& e) { return k < e.key; });
    const uint32_t target = static_cast<uint32_t>(at - entries_.begin());
    // Shifting from the top down moves each entry before its old slot is overwritten. The test
    // above guarantees slot count is below capacity.
    for (uint32_t slot = count; slot > target; --slot) {
        entries_[slot] = entries_[slot - 1];
        // A moved free entry's free-list position moves with it, and the list is pointed at its
        // new slot.
        freePos_[slot] = freePos_[slot - 1];
        // A moved free entry keeps its place in the free list.
        if (freePos_[slot] >= 0)
            freeList_[static_cast<size_t>(freePos_[slot])] = static_cast<int>(slot);
    }
    freePos_[target] = -1;
    // The opened slot starts zeroed and outside the free list. The caller fills it before calling
    // Count.
    entries_[target] = CpkEntry();
    return static_cast<int>(target);
}

void CpkTable::Count(int slot) {
    ++header_.liveCount;
    ++header_.entryCount;
    // The key is read from the slot, so the entry must be filled in before Count.
    keys_.insert(Entry(slot).key);
}

std::optional<uint32_t> CpkTable::AllocateSpace(uint32_t size, uint32_t reusableRegions) {
    // Only the first min(freeCount, reusableRegions) list positions are tried, and the first
    // region large enough wins.
    const uint32_t regions = std::min(header_.freeCount, reusableRegions);
    for (uint32_t j = 0; j < regions && freeList_[j] >= 0; ++j) {
        CpkEntry& region = MutableEntry(freeList_[j]);
        if (region.storedSize >= size) {
            const uint32_t offset = region.offset;
            // The block takes the front of the region, which shrinks. A region at offset 1000 of
            // 300 bytes serving 200 returns 1000 and becomes offset 1200, 100 bytes. A region used
            // up to 0 bytes stays in the list.
            region.offset += size;
            region.storedSize -= size;
            return offset;
        }
    }
    // Appending puts the block where the table starts and moves the table up by size. The 4 GiB
    // test includes room for a second copy of the table.
    if (!FitsFormat(uint64_t{header_.endOffset} + size, header_.TableBytes())) return std::nullopt;
    const uint32_t offset = header_.tableOffset;
    header_.endOffset += size;
    header_.tableOffset += size;
    return offset;
}

void CpkTable::FreeOne(int slot) {
    CpkEntry& entry = MutableEntry(slot);
    keys_.erase(entry.key);
    // The directory flag and key stay set. Only the entry's liveness ends.
    entry.flags |= CpkEntry::kFree;
    // The entry joins the list at its end, position freeCount.
    freeList_[header_.freeCount] = slot;
    freePos_[static_cast<size_t>(slot)] = static_cast<int>(header_.freeCount);
    --header_.liveCount;
    ++header_.freeCount;
    // The trailer joins the free region, so the block size is unchanged: 1000 stored plus 70
    // trailer becomes a free region of 1070 bytes.
    entry.storedSize += entry.trailerSize;
    entry.trailerSize = 0;
    entry.parentKey = 0;
}

void CpkTable::MarkFree(int slot) {
    // Depth first, children in slot order, with an explicit stack: a damaged archive
    // may nest deeper than the call stack would allow.
    struct Frame {
        uint32_t key;
        int next;
    };
    std::vector<Frame> stack;
    const auto freeAndDescend = [&](int s) {
        // The directory flag is read before FreeOne. The key read afterwards is unchanged by
        // FreeOne.
        const bool directory = Entry(s).IsDirectory();
        FreeOne(s);
        if (directory) stack.push_back({Entry(s).key, 0});
    };
    freeAndDescend(slot);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        // A freed entry is no longer live, so no slot is freed twice, even when parent links form
        // a loop.
        while (frame.next < EntryCount() &&
               !(Entry(frame.next).IsLive() && Entry(frame.next).parentKey == frame.key)) {
            ++frame.next;
        }
        if (frame.next >= EntryCount()) {
            stack.pop_back();
            continue;
        }
        // The post-increment happens before the call, so the frame is updated before a push can
        // move the stack's storage.
        freeAndDescend(frame.next++);
    }
}

std::vector<unsigned char> CpkTable::EncodeTable() const {
    // The vector holds capacity × 28 bytes, and slots past entryCount are encoded too.
    std::vector<unsigned char> bytes(header_.TableBytes());
    for (uint32_t slot = 0; slot < header_.capacity; ++slot) {
        entries_[slot].Encode(bytes.data() + slot * CpkEntry::kSize);
    }
    return bytes;
}

}  // namespace zarn
