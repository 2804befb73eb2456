#pragma once

#include <string>
#include <vector>

#include "cpk/cpk_archive.h"

namespace zarn {

// Checks every rule of the format on an open archive: header fields and counts,
// sorted keys, empty slots past entryCount, blocks inside the data area and not
// overlapping, names and trailers, parent chains and keys of full paths, and that
// every file item reads back (decompressed) at its size. Reads only. One thread at a
// time, like the archive.
class CpkVerifier {
  public:
    explicit CpkVerifier(CpkArchive& archive) : archive_(archive) {}

    // One line per problem found; empty when the archive is sound.
    std::vector<std::string> Run();

  private:
    void CheckHeader();
    void CheckSlots();
    void CheckRegions();
    void CheckNames();
    void CheckPaths();
    void CheckContents();
    void Problem(std::string text) { problems_.push_back(std::move(text)); }

    CpkArchive& archive_;
    std::vector<std::string> problems_;
    std::vector<std::string> names_;  // per slot, for live entries with a sound trailer
};

}  // namespace zarn
