/*
 * Reads the exact byte count from a file, or reports the failure and returns false.
 */
#include "util/read_exact.h"

#include "util/report_error.h"

namespace zarn {

bool ReadExact(const platform::File& file, void* buffer, size_t count, uint64_t offset) {
    if (file.ReadFullyAt(buffer, count, offset)) return true;
    ReportError("CE_CANNOT_READ_DISC_FILE");
    return false;
}

}  // namespace zarn
