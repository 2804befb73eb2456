/*
 * Rebuilds a '\'-separated archive path as a '/'-separated relative path one component at a time.
 * Any component that is empty, a dot name, or holds '/' or NUL refuses the whole path, and
 * diskPath is assigned only on success.
 */
#include "cpk/cpk_disk_path.h"

namespace zarn {

bool ArchivePathToDiskPath(std::string_view archivePath, std::string& diskPath) {
    if (archivePath.empty() || archivePath.front() == '\\') return false;
    if (archivePath.size() >= 2 && archivePath[1] == ':') return false;  // drive letter
    std::string result;
    size_t start = 0;
    // Using <= lets a trailing backslash produce an empty final component, so «a\» is refused.
    while (start <= archivePath.size()) {
        size_t end = archivePath.find('\\', start);
        if (end == std::string_view::npos) end = archivePath.size();
        const std::string_view component = archivePath.substr(start, end - start);
        if (component.empty() || component == "." || component == ".." ||
            component.find('/') != std::string_view::npos ||
            component.find('\0') != std::string_view::npos) {
            return false;
        }
        if (!result.empty()) result += '/';
        result += component;
        start = end + 1;
    }
    diskPath = std::move(result);
    return true;
}

}  // namespace zarn
