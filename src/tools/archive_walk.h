#pragma once

#include <string>
#include <vector>

#include "cpk/cpk_archive.h"

namespace zarn {

struct ArchiveEntryPath {
    int slot;
    std::string path;  // full path inside the archive, '\'-separated
};

// Every live entry of `archive` with its full path, sorted by path. False when a path
// cannot be built (the archive has reported why).
bool CollectEntries(CpkArchive& archive, std::vector<ArchiveEntryPath>& entries);

// Copies the stored bytes and trailer of `slot` in `source` into `target` as the file
// `innerPath`, window by window, and commits it.
bool CopyItem(CpkArchive& source, int slot, CpkArchive& target, const std::string& innerPath);

}  // namespace zarn
