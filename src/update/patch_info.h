#pragma once

#include <optional>
#include <string>

namespace zarn {

// One step of the patch chain, from the patch information file's "patch_N" sections.
struct PatchStep {
    std::string to;
    std::string url;
    std::string md5;  // 32 lower-case hexadecimal digits, or empty: not verified
};

// The patch that applies to `version`: the lowest-numbered section patch_0,
// patch_1, ... whose `from` equals it exactly. The sections end at the first one
// without a `from`. Thread-safe.
std::optional<PatchStep> FindPatchFrom(const std::string& patchInfoPath,
                                       const std::string& version);

// An `md5` value as compared: blanks around it removed, letters lower-cased.
std::string NormalizedMd5(const std::string& value);

}  // namespace zarn
