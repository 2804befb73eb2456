/*
 * Writes blocks through a WriteSink, and on a short write waits for disk space and rewrites the
 * whole block from its start.
 */
#include "util/write_with_retry.h"

namespace zarn {

int64_t FileWriter::Write(const void* data, size_t length) {
    const int64_t written = file_.WriteAt(data, length, position_);
    // A failed write (-1) or a zero-byte write leaves the position where it was.
    if (written > 0) position_ += static_cast<uint64_t>(written);
    return written;
}

bool WriteWithRetry(WriteSink& sink, const void* data, uint32_t count, uint32_t position) {
    int64_t written = sink.Write(data, count);
    while (written != static_cast<int64_t>(count)) {
        if (position == kNoRetry) return false;
        // Measures space through the sink, so a sink on another volume is checked on its own
        // volume.
        if (!WaitForFreeSpace(count, [&sink] { return sink.FreeSpace(); })) return false;
        // The whole block again: what the failed attempt wrote is overwritten.
        sink.Seek(position);
        written = sink.Write(data, count);
    }
    return true;
}

}  // namespace zarn
