/*
 * Splits a path at the first backslash whose preceding text ends in ".cpk". The inner part is cut
 * at any NUL, and neither output is touched unless a split is found.
 */
#include "cpk/cpk_archive_path.h"

#include <cctype>

namespace zarn {
namespace {

constexpr size_t kScanLimit = 500;

bool EndsWithCpk(std::string_view text) {
    if (text.size() < 4) return false;
    const std::string_view tail = text.substr(text.size() - 4);
    return tail[0] == '.' && std::tolower(static_cast<unsigned char>(tail[1])) == 'c' &&
           std::tolower(static_cast<unsigned char>(tail[2])) == 'p' &&
           std::tolower(static_cast<unsigned char>(tail[3])) == 'k';
}

}  // namespace

bool SplitArchivePath(std::string_view path, std::string& archivePart, std::string& innerPart) {
    // The scan stops at 500 characters or at a NUL, so a separator beyond either is never found.
    for (size_t i = 0; i < path.size() && i < kScanLimit && path[i] != '\0'; ++i) {
        // i >= 5 needs a character before ".cpk": «a.cpk\x» splits at i = 5, while «.cpk\x» does
        // not split.
        if (path[i] == '\\' && i >= 5 && EndsWithCpk(path.substr(0, i))) {
            archivePart = path.substr(0, i);
            const std::string_view rest = path.substr(i + 1);
            innerPart = rest.substr(0, rest.find('\0'));
            return true;
        }
    }
    return false;
}

}  // namespace zarn
