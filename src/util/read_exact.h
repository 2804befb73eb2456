#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace zarn {

// Reads exactly `count` bytes at `offset`. A short or failed read is reported with
// the fixed text "CE_CANNOT_READ_DISC_FILE" and gives false. Thread-safe.
bool ReadExact(const platform::File& file, void* buffer, size_t count, uint64_t offset);

}  // namespace zarn
