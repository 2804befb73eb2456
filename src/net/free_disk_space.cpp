/*
 * Reports the current volume's free bytes, giving 0 on failure and clamping anything above the
 * int64_t maximum.
 */
#include "net/free_disk_space.h"

#include <limits>

#include "platform/disk_space.h"

namespace zarn {

int64_t FreeDiskSpace() {
    uint64_t bytes = 0;
    if (!platform::FreeSpaceOfCurrentVolume(bytes)) return 0;
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return static_cast<int64_t>(bytes < kMax ? bytes : kMax);
}

}  // namespace zarn
