#pragma once

#include <string>
#include <vector>

namespace zarn::platform {

// Starting other programs. Thread-safe.

// Starts `path` with `arguments` (not including the program name) in
// `workingDirectory` (empty: inherit ours). The child inherits every descriptor
// without close-on-exec. Does not wait. False with the last error kept.
bool SpawnProgram(const std::string& path, const std::vector<std::string>& arguments,
                  const std::string& workingDirectory);

// Opens an address in the desktop's browser through xdg-open.
bool OpenUrl(const std::string& url);

}  // namespace zarn::platform
