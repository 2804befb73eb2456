#pragma once

#include <cstdint>
#include <string_view>

namespace zarn {

// The key of an archive entry: a CRC-32 style hash (MSB first, polynomial 0x04C11DB7)
// over the full path with ASCII letters lower-cased, so paths differing only in letter
// case share a key. Texts of at most four bytes give their own bytes. Thread-safe.
uint32_t CpkPathKey(std::string_view path);

}  // namespace zarn
