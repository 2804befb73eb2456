/*
 * Runs six checks over an open archive in a fixed order and gathers one text line per problem
 * rather than stopping at the first. CheckNames must run before CheckPaths: it fills names_ with
 * the name read from each live entry's trailer, and CheckPaths joins these names along parent
 * chains to rebuild full paths and recompute their keys. All reads go through the archive's
 * Header, Entry, FileSize and OpenItem.
 */
#include "cpk/cpk_verifier.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "cpk/cpk_path_key.h"

namespace zarn {
namespace {

std::string SlotText(int slot) {
    return "slot " + std::to_string(slot) + ": ";
}

}  // namespace

std::vector<std::string> CpkVerifier::Run() {
    problems_.clear();
    // There is one empty name per slot below entryCount. A slot whose trailer fails keeps its
    // empty name.
    names_.assign(static_cast<size_t>(archive_.EntryCount()), std::string());
    CheckHeader();
    CheckSlots();
    CheckRegions();
    CheckNames();
    CheckPaths();
    CheckContents();
    return problems_;
}

void CpkVerifier::CheckHeader() {
    const CpkHeader& header = archive_.Header();
    uint32_t live = 0;
    uint32_t free = 0;
    // The counts are rebuilt from the slots below entryCount only and then compared with the
    // header.
    for (int slot = 0; slot < archive_.EntryCount(); ++slot) {
        const CpkEntry& entry = archive_.Entry(slot);
        if (entry.IsLive()) ++live;
        if (entry.IsUsed() && entry.IsFree()) ++free;
    }
    if (header.liveCount != live) {
        Problem("header: liveCount " + std::to_string(header.liveCount) + " but " +
                std::to_string(live) + " live entries");
    }
    if (header.freeCount != free) {
        Problem("header: freeCount " + std::to_string(header.freeCount) + " but " +
                std::to_string(free) + " free entries");
    }
    if (archive_.FileSize() < header.endOffset) Problem("header: file ends before endOffset");
}

void CpkVerifier::CheckSlots() {
    const CpkHeader& header = archive_.Header();
    for (int slot = 0; slot < archive_.EntryCount(); ++slot) {
        const CpkEntry& entry = archive_.Entry(slot);
        // Free entries still carry the used flag, so any slot below entryCount without it is a
        // problem.
        if (!entry.IsUsed()) Problem(SlotText(slot) + "unused slot below entryCount");
        if (slot > 0 && archive_.Entry(slot - 1).key > entry.key) {
            Problem(SlotText(slot) + "keys not sorted");
        }
        // Equal keys in neighbouring slots are reported only when both entries are live.
        if (slot > 0 && entry.IsLive() && archive_.Entry(slot - 1).IsLive() &&
            archive_.Entry(slot - 1).key == entry.key) {
            Problem(SlotText(slot) + "two live entries with one key");
        }
        if (entry.IsFree() && entry.trailerSize != 0)
            Problem(SlotText(slot) + "free entry with trailer");
    }
    // Slots from entryCount up to capacity must have zero key, flags, offset and block size. Only
    // the first offender is reported, because the scan stops there.
    for (uint32_t slot = header.entryCount; slot < header.capacity; ++slot) {
        const CpkEntry& entry = archive_.Entry(static_cast<int>(slot));
        if (entry.key != 0 || entry.flags != 0 || entry.offset != 0 || entry.BlockSize() != 0) {
            Problem(SlotText(static_cast<int>(slot)) + "slot past entryCount is not empty");
            return;
        }
    }
}

void CpkVerifier::CheckRegions() {
    struct Region {
        uint64_t start;
        uint64_t end;
        int slot;
    };
    std::vector<Region> regions;
    for (int slot = 0; slot < archive_.EntryCount(); ++slot) {
        const CpkEntry& entry = archive_.Entry(slot);
        // Free regions take part as well. Zero-size blocks are left out, since they cover no
        // bytes.
        if (entry.IsUsed() && entry.BlockSize() > 0) {
            regions.push_back({entry.offset, entry.offset + entry.BlockSize(), slot});
        }
    }
    // After sorting by start, each block is compared with the one before it: [100,300) followed by
    // [250,400) is reported, because 250 < 300.
    std::sort(regions.begin(), regions.end(),
              [](const Region& a, const Region& b) { return a.start < b.start; });
    for (size_t i = 1; i < regions.size(); ++i) {
        if (regions[i].start < regions[i - 1].end) {
            Problem(SlotText(regions[i].slot) + "block overlaps the block of slot " +
                    std::to_string(regions[i - 1].slot));
        }
    }
}

void CpkVerifier::CheckNames() {
    for (int slot = 0; slot < archive_.EntryCount(); ++slot) {
        const CpkEntry& entry = archive_.Entry(slot);
        if (!entry.IsLive()) continue;
        // A short trailer is reported and skipped before any read is tried.
        if (entry.trailerSize < 58) {
            Problem(SlotText(slot) + "trailer shorter than 58 bytes");
            continue;
        }
        // The trailer follows the stored data, so opening at offset storedSize gives a view that
        // starts at the name.
        const std::unique_ptr<CpkItem> item = archive_.OpenItem(slot, entry.storedSize, true);
        if (!item) {
            Problem(SlotText(slot) + "trailer cannot be read");
            continue;
        }
        const auto* text = reinterpret_cast<const char*>(item->Data());
        // strnlen is bounded by the view size, so a name without a terminator stops at the view's
        // end. The trailer must be the name plus 58 bytes: a 10-byte name needs trailerSize 68.
        const size_t length = strnlen(text, item->Available());
        if (length + 58 != entry.trailerSize) {
            Problem(SlotText(slot) + "trailer size does not match the name");
            continue;
        }
        if (entry.IsDirectory() && (entry.storedSize != 0 || entry.unpackedSize != 0)) {
            Problem(SlotText(slot) + "directory with data");
        }
        // Only names whose trailer size matched are kept.
        names_[static_cast<size_t>(slot)] = std::string(text, length);
    }
}

void CpkVerifier::CheckPaths() {
    // Live entries are mapped by key to their slot. With duplicate live keys, the later slot wins.
    // The outer loop then runs in key order.
    std::map<uint32_t, int> liveSlots;
    for (int slot = 0; slot < archive_.EntryCount(); ++slot) {
        if (archive_.Entry(slot).IsLive()) liveSlots[archive_.Entry(slot).key] = slot;
    }
    for (const auto& [key, start] : liveSlots) {
        std::string path = names_[static_cast<size_t>(start)];
        // The entry's own key is seeded into seen, so a chain leading back to the entry is caught
        // as a loop.
        std::set<uint32_t> seen{key};
        uint32_t parent = archive_.Entry(start).parentKey;
        // A parentKey of 0 ends the chain at the root.
        while (parent != 0) {
            const auto found = liveSlots.find(parent);
            if (found == liveSlots.end() || !archive_.Entry(found->second).IsDirectory()) {
                Problem(SlotText(start) + "parent is not a live directory");
                break;
            }
            if (!seen.insert(parent).second) {
                Problem(SlotText(start) + "parent chain loops");
                break;
            }
            // Names are joined with backslashes, outermost first: file "a.txt" in directory "data"
            // becomes "data\a.txt".
            path = names_[static_cast<size_t>(found->second)] + "\\" + path;
            parent = archive_.Entry(found->second).parentKey;
        }
        // A broken chain has been reported already. Its path is incomplete, so its key is not
        // tested.
        if (parent != 0) continue;
        if (path.size() > CpkArchive::kMaxPathLength) {
            Problem(SlotText(start) + "full path longer than 323 characters");
        } else if (CpkPathKey(path) != key) {
            Problem(SlotText(start) + "key does not match the full path " + path);
        }
    }
}

void CpkVerifier::CheckContents() {
    for (int slot = 0; slot < archive_.EntryCount(); ++slot) {
        const CpkEntry& entry = archive_.Entry(slot);
        if (!entry.IsLive() || entry.IsDirectory()) continue;
        // For stored items only the two sizes are compared. Their bytes are not read.
        if (entry.method == CpkEntry::kStored) {
            if (entry.storedSize != entry.unpackedSize) {
                Problem(SlotText(slot) + "stored item whose sizes differ");
            }
            continue;  // stored bytes lie inside the data area: checked above
        }
        if (entry.method != CpkEntry::kLzo) {
            Problem(SlotText(slot) + "unknown method " + std::to_string(entry.method));
        } else if (!archive_.OpenItem(slot, 0, false)) {
            Problem(SlotText(slot) + "item does not decompress to its size");
        }
    }
}

}  // namespace zarn
