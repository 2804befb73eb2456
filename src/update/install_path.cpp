/*
 * Turns an archive path into a disk path. It then checks, through realpath on the longest existing
 * prefix, that the path stays inside the working directory.
 */
#include "update/install_path.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "cpk/cpk_disk_path.h"

namespace zarn {
namespace {

std::optional<std::string> RealPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Only what exists can lead elsewhere: the longest existing prefix of the path
// (the path itself included) must resolve to a place inside the working directory.
bool StaysInside(const std::string& diskPath) {
    const auto root = RealPath(".");
    if (!root) return false;
    std::string existing = diskPath;
    // Trims one '/'-separated component at a time, e.g. for 'data/new/x.cpk' where only 'data'
    // exists, 'data' is the part that gets resolved. lstat counts a dangling link as existing, and
    // realpath then fails on it, so such a path is refused.
    while (!existing.empty() && !Exists(existing)) {
        const size_t cut = existing.rfind('/');
        existing = cut == std::string::npos ? std::string() : existing.substr(0, cut);
    }
    if (existing.empty()) return true;
    const auto resolved = RealPath(existing);
    // The trailing slash keeps a root '/game' from accepting '/gamex'.
    const std::string prefix = root->back() == '/' ? *root : *root + "/";
    return resolved && (*resolved == *root || resolved->starts_with(prefix));
}

}  // namespace

bool InstallPathFor(const std::string& archivePath, std::string& diskPath) {
    std::string converted;
    if (!ArchivePathToDiskPath(archivePath, converted) || !StaysInside(converted)) return false;
    diskPath = std::move(converted);
    return true;
}

}  // namespace zarn
