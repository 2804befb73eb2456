/*
 * Reads the patch chain from an INI-style patch information file. FindPatchFrom scans the numbered
 * patch_N sections for the one whose from equals the installed version and returns its to, url and
 * normalized md5.
 */
#include "update/patch_info.h"

#include "platform/profile.h"

namespace zarn {

std::string NormalizedMd5(const std::string& value) {
    const size_t first = value.find_first_not_of(' ');
    // A value of spaces only becomes empty; only spaces are trimmed, not tabs.
    if (first == std::string::npos) return {};
    std::string digest = value.substr(first, value.find_last_not_of(' ') - first + 1);
    for (char& c : digest) {
        // Only ASCII capitals change: "  AB12 " becomes "ab12".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return digest;
}

// Every search starts again at patch_0, so the chain follows the `from` values
// whatever order the sections stand in.
std::optional<PatchStep> FindPatchFrom(const std::string& patchInfoPath,
                                       const std::string& version) {
    for (unsigned index = 0;; ++index) {
        const std::string section = "patch_" + std::to_string(index);
        const std::string from = platform::ReadProfileString(patchInfoPath, section, "from");
        if (from.empty()) return std::nullopt;
        if (from == version) {
            return PatchStep{
                platform::ReadProfileString(patchInfoPath, section, "to"),
                platform::ReadProfileString(patchInfoPath, section, "url"),
                NormalizedMd5(platform::ReadProfileString(patchInfoPath, section, "md5"))};
        }
    }
}

}  // namespace zarn
