#pragma once

#include <string>
#include <string_view>

namespace zarn {

// Splits a path that points into an archive at the first component ending in ".cpk"
// (any letter case, at least one character before the dot) that a backslash follows:
// «data\Pack.CPK\a.txt» gives «data\Pack.CPK» and «a.txt». False, with the outputs
// untouched, when there is no such component. Thread-safe.
bool SplitArchivePath(std::string_view path, std::string& archivePart, std::string& innerPart);

}  // namespace zarn
