#pragma once

#include <string>
#include <vector>

namespace zarn {

// The regular files and directories below `root`, as paths relative to it with '/',
// sorted. Symbolic links to directories are not followed. False (with `error`) when
// the tree cannot be read or a name holds a backslash, which archive paths reserve.
bool ListTree(const std::string& root, std::vector<std::string>& files,
              std::vector<std::string>& directories, std::string& error);

// '/' to '\'.
std::string ToArchivePath(std::string path);

}  // namespace zarn
