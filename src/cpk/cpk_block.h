#pragma once

#include <string>
#include <string_view>

#include "cpk/cpk_archive.h"
#include "cpk/cpk_entry.h"

namespace zarn {

// A file item ready to go into an archive: its entry (method, flags, sizes) and its
// block, the stored bytes followed by the name trailer (the name, two zeros and a
// 56-byte block whose bytes 40 to 55 hold the MD5 of the item's content).
struct CpkBlock {
    enum class Storage { kStore, kLzo };

    CpkEntry entry;
    std::string bytes;

    // kLzo compresses with LZO1X-999 and keeps the item stored when that does not
    // shrink it. Stored items of 8 MiB and more get the large flag. Thread-safe.
    static CpkBlock ForContent(std::string_view name, std::string_view content, Storage storage);
};

// Creates every directory of the '\'-separated `path` (all components, dots
// included) and returns the key of the last one; kNoKey after the archive's report.
uint32_t AddDirectories(CpkArchive& archive, std::string_view path);

// Adds `block` as the file `innerPath` ('\'-separated), creating its directories, and
// commits it. False after the archive's report.
bool AddBlock(CpkArchive& archive, std::string_view innerPath, const CpkBlock& block);

}  // namespace zarn
