#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cpk/cpk_entry.h"
#include "cpk/cpk_header.h"

namespace zarn {

// The working copy of an archive's header and entry table with the indexes built
// from them: live keys and the free list. Pure memory, no file access; the archive
// writes what this produces. One thread at a time.
class CpkTable {
  public:
    // Takes a header and the encoded table that follows it on disk. Returns an empty
    // text when they make a usable archive of `fileSize` bytes, else what is wrong.
    // Only slots below entryCount are indexed.
    std::string Load(const CpkHeader& header, const std::vector<unsigned char>& tableBytes,
                     uint64_t fileSize);
    void Clear();

    const CpkHeader& Header() const { return header_; }
    const CpkEntry& Entry(int slot) const { return entries_[static_cast<size_t>(slot)]; }
    CpkEntry& MutableEntry(int slot) { return entries_[static_cast<size_t>(slot)]; }
    int EntryCount() const { return static_cast<int>(header_.entryCount); }
    bool HasKey(uint32_t key) const { return keys_.count(key) != 0; }

    // Slot of the live entry with `key` (binary search, going right on equal keys so
    // that the newest of equal keys wins), or -1.
    int Find(uint32_t key) const;
    // Keys of the live files (or directories) whose parent is `parentKey`, in slot order.
    std::vector<uint32_t> List(uint32_t parentKey, bool directories) const;

    // Grows capacity by one step when the next insertion would fill the table.
    // False when the table would pass the 4 GiB limit of the format.
    bool EnsureCapacity();
    // Opens slot for `key` in sorted position (shifting later slots up); -1 when full.
    // The entry is not counted until Count().
    int InsertSlot(uint32_t key);
    // Counts an entry filled into an inserted slot as live and indexes its key.
    void Count(int slot);
    // Offset for a block of `size` bytes: the front of the first free region that
    // fits among the first `reusableRegions` of the free list, or the end of the data
    // area (the table moves behind it). Empty when an append would pass the 4 GiB
    // limit of the format.
    std::optional<uint32_t> AllocateSpace(uint32_t size, uint32_t reusableRegions);
    // Frees the entry and, for a directory, its whole subtree.
    void MarkFree(int slot);

    // capacity x 28 bytes, as they go to disk.
    std::vector<unsigned char> EncodeTable() const;

  private:
    void FreeOne(int slot);
    void ResizeSlots(uint32_t slots);

    CpkHeader header_;
    std::vector<CpkEntry> entries_;  // capacity slots
    std::set<uint32_t> keys_;        // keys of live entries
    std::vector<int> freeList_;      // slot of the j-th free entry, then -1
    std::vector<int> freePos_;       // per slot: its place in freeList_, or -1
};

}  // namespace zarn
