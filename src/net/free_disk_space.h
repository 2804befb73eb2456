#pragma once

#include <cstdint>
#include <functional>

namespace zarn {

// Bytes available to this user on the volume of the working directory; 0 when
// that cannot be measured. Thread-safe.
int64_t FreeDiskSpace();

// Where the download task measures free space: FreeDiskSpace, or a figure a
// test chooses.
using FreeSpaceProbe = std::function<int64_t()>;

}  // namespace zarn
