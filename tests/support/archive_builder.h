#pragma once

#include <string>
#include <vector>

namespace zarn::test {

// One file item of an archive built for a test: its '\'-separated path inside the
// archive, its content, and whether it is LZO-compressed (kept stored when that
// does not shrink it).
struct ArchiveFile {
    std::string path;
    std::string content;
    bool compressed = false;
};

// Builds a CPK archive at `path` (replacing a file there, creating its directories)
// holding `files`, with their directories inside. False when the archive code refused something.
bool BuildArchive(const std::string& path, const std::vector<ArchiveFile>& files);

// The content of the file item at `innerPath`, decompressed; empty with `found`
// false when the archive or the item is missing.
std::string ReadArchiveItem(const std::string& archivePath, const std::string& innerPath,
                            bool* found = nullptr);

}  // namespace zarn::test
