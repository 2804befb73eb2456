#pragma once

#include <string>

namespace zarn {

// Turns a path inside a patch ("data\pack.cpk", backslashes) into the path on
// disk below the working directory, the installation ("data/pack.cpk"). A patch is
// outside input, so the path is refused (false) when it is empty, absolute, starts
// with a drive letter, has a ".." component, or reaches an existing symbolic link
// that leads out of the installation (or nowhere). Thread-safe.
bool InstallPathFor(const std::string& archivePath, std::string& diskPath);

}  // namespace zarn
