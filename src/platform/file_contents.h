#pragma once

#include <string>
#include <string_view>

namespace zarn::platform {

// Whole-file helpers. Thread-safe for different paths.

// False when the file cannot be opened or read (last error kept).
bool ReadFileContents(const std::string& path, std::string& contents);

// Writes a temporary file beside `path`, syncs it and renames it over `path`, so a
// crash leaves either the old file or the new one, never a truncated one. The new
// file keeps the old file's permissions, or gets `newFileMode` when there was none
// (or always, when `forceMode` is set).
bool WriteFileAtomically(const std::string& path, std::string_view contents,
                         unsigned newFileMode = 0644, bool forceMode = false);

}  // namespace zarn::platform
