#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"
#include "util/free_space.h"

namespace zarn {

// Where a retrying write goes: a destination with a current position and the free
// space of the volume it lives on. FileWriter is the usual one; callers may pass their
// own (a destination on another volume, or one that fails on purpose).
class WriteSink {
  public:
    virtual ~WriteSink() = default;
    // One write at the current position, which advances by what was written.
    // Returns the bytes written (possibly fewer than asked) or -1.
    virtual int64_t Write(const void* data, size_t length) = 0;
    virtual void Seek(uint64_t position) = 0;
    virtual uint64_t FreeSpace() const { return QueryFreeSpace(); }
};

// An open file with a write position of its own. Not thread-safe.
class FileWriter : public WriteSink {
  public:
    explicit FileWriter(const platform::File& file, uint64_t position = 0)
        : file_(file), position_(position) {}
    int64_t Write(const void* data, size_t length) override;
    void Seek(uint64_t position) override { position_ = position; }

  private:
    const platform::File& file_;
    uint64_t position_;
};

constexpr uint32_t kNoRetry = 0xFFFFFFFF;

// Writes `count` bytes at the sink's position. A short write with `position` kNoRetry
// fails at once; otherwise it waits for `count` free bytes (WaitForFreeSpace, which
// asks Retry/Cancel) and writes the whole block again from `position`. True when all
// bytes were written; false on Cancel or a failed write.
bool WriteWithRetry(WriteSink& sink, const void* data, uint32_t count, uint32_t position);

}  // namespace zarn
