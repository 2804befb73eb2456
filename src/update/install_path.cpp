#include "update/install_path.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace zarn {
namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool HasDriveLetter(std::string_view path) {
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return path.size() >= 2 && isLetter(path[0]) && path[1] == ':';
}

bool HasParentComponent(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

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
    while (!existing.empty() && !Exists(existing)) {
        const size_t cut = existing.rfind('/');
        existing = cut == std::string::npos ? std::string() : existing.substr(0, cut);
    }
    if (existing.empty()) return true;
    const auto resolved = RealPath(existing);
    const std::string prefix = root->back() == '/' ? *root : *root + "/";
    return resolved && (*resolved == *root || resolved->starts_with(prefix));
}

}  // namespace

bool InstallPathFor(const std::string& archivePath, std::string& diskPath) {
    if (archivePath.empty() || IsSeparator(archivePath.front()) || HasDriveLetter(archivePath) ||
        HasParentComponent(archivePath)) {
        return false;
    }
    std::string converted = archivePath;
    for (char& c : converted) {
        if (c == '\\') c = '/';
    }
    if (!StaysInside(converted)) return false;
    diskPath = std::move(converted);
    return true;
}

}  // namespace zarn
