#pragma once

#include <string>

namespace zarn {

// True when a file or directory of that name exists (a dangling link does not).
// Thread-safe.
bool FileExists(const std::string& path);

}  // namespace zarn
