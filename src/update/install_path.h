#pragma once

#include <string>

namespace zarn {

// Turns a path inside a patch ("data\pack.cpk", backslashes) into the path on
// disk below the working directory, the installation ("data/pack.cpk"). A patch is
// outside input, so the path is refused (false) when the archive rules refuse it
// (ArchivePathToDiskPath: empty, absolute, drive letter, "." or ".." components, '/'
// in a name), or when it reaches an existing symbolic link that leads out of the
// installation (or nowhere). Thread-safe.
bool InstallPathFor(const std::string& archivePath, std::string& diskPath);

}  // namespace zarn
