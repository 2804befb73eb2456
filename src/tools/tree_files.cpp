/*
 * Walks a directory tree into sorted lists of relative file and directory paths, and turns
 * relative paths into archive form.
 */
#include "tools/tree_files.h"

#include <algorithm>
#include <filesystem>

namespace zarn {

bool ListTree(const std::string& root, std::vector<std::string>& files,
              std::vector<std::string>& directories, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code code;
    fs::recursive_directory_iterator walk(root, code);
    // The loop stops at the first error set by construction, increment, relative or the type
    // checks, and that error is reported after the loop.
    for (; !code && walk != fs::recursive_directory_iterator(); walk.increment(code)) {
        const std::string relative = fs::relative(walk->path(), root, code).generic_string();
        if (relative.find('\\') != std::string::npos) {
            error = "backslash in file name " + relative;
            return false;
        }
        if (walk->is_directory(code)) {
            directories.push_back(relative);
        } else if (walk->is_regular_file(code)) {
            files.push_back(relative);
        }
    }
    if (code) {
        error = "cannot read " + root + ": " + code.message();
        return false;
    }
    std::sort(files.begin(), files.end());
    std::sort(directories.begin(), directories.end());
    return true;
}

std::string ToArchivePath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace zarn
