#include "platform/disk_space.h"

#include <sys/statvfs.h>

#include "platform/last_error.h"

namespace zarn::platform {

bool FreeSpaceOfCurrentVolume(uint64_t& bytes) {
    struct statvfs info {};
    // "." is whatever directory is current at the time of the call.
    if (::statvfs(".", &info) != 0) return RecordErrno();
    // f_bavail counts in fragment-size units, so the product is bytes.
    bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    return true;
}

}  // namespace zarn::platform
