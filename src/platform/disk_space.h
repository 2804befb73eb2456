#pragma once

#include <cstdint>

namespace zarn::platform {

// Bytes available to this user on the volume of the working directory.
// False with the last error kept. Thread-safe.
bool FreeSpaceOfCurrentVolume(uint64_t& bytes);

}  // namespace zarn::platform
