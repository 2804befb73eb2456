#pragma once

#include <string>
#include <string_view>

namespace zarn {

// Turns a '\'-separated path from inside an archive into a relative disk path with
// '/'. Refuses (false) empty paths, absolute paths, drive letters and "." or ".."
// components, and '/' inside a component, so the result always stays below the
// directory it is joined to. Thread-safe.
bool ArchivePathToDiskPath(std::string_view archivePath, std::string& diskPath);

}  // namespace zarn
