/*
 * Helpers for commands that read one archive and write another: listing live entries by full path,
 * and copying one entry's stored bytes into a target.
 */
#include "tools/archive_walk.h"

#include <algorithm>

#include "cpk/cpk_block.h"

namespace zarn {

bool CollectEntries(CpkArchive& archive, std::vector<ArchiveEntryPath>& entries) {
    entries.clear();
    for (int slot = 0; slot < archive.EntryCount(); ++slot) {
        const CpkEntry& entry = archive.Entry(slot);
        if (!entry.IsLive()) continue;
        std::string path;
        // A failed path build stops the walk and leaves entries partly filled and unsorted.
        if (!archive.FullPath(entry.key, path)) return false;
        entries.push_back({slot, std::move(path)});
    }
    // Sorting compares bytes, so uppercase names come before lowercase ones.
    std::sort(entries.begin(), entries.end(),
              [](const ArchiveEntryPath& a, const ArchiveEntryPath& b) { return a.path < b.path; });
    return true;
}

bool CopyItem(CpkArchive& source, int slot, CpkArchive& target, const std::string& innerPath) {
    const CpkEntry entry = source.Entry(slot);
    const size_t slash = innerPath.rfind('\\');
    // Top-level items get parent key 0; deeper ones have their directory chain created in the
    // target first.
    const uint32_t parent =
        slash == std::string::npos ? 0 : AddDirectories(target, innerPath.substr(0, slash));
    if (parent == CpkArchive::kNoKey) return false;
    const int newSlot = target.AddFile(innerPath, parent, entry);
    if (newSlot < 0) return false;
    // Each window from OpenItem supplies Available bytes, written at the same offset in the new
    // slot, until the whole block size is covered.
    for (uint64_t written = 0; written < entry.BlockSize();) {
        const auto item = source.OpenItem(slot, static_cast<uint32_t>(written), true);
        if (!item || !target.WriteBlock(newSlot, static_cast<uint32_t>(written), item->Data(),
                                        item->Available())) {
            return false;
        }
        written += item->Available();
    }
    return target.CommitFile(newSlot);
}

}  // namespace zarn
