#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace zarn::platform {

// The unit mapping offsets are aligned to (the page size).
uint64_t AllocationGranularity();

// A read-only mapped window of a file. The mapping starts at the granularity
// boundary at or below the wanted offset; Data() points at the wanted byte.
// Movable, not copyable; unmaps on destruction. Reading Data() from several
// threads is safe.
class MappedView {
  public:
    MappedView() = default;
    ~MappedView();
    MappedView(MappedView&& other) noexcept;
    MappedView& operator=(MappedView&& other) noexcept;
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    // Fails (last error EINVAL) when the range reaches past the end of the file:
    // touching such a page would raise SIGBUS.
    static MappedView Map(const File& file, uint64_t offset, size_t length);

    bool IsMapped() const { return base_ != nullptr; }
    const unsigned char* Data() const { return data_; }
    size_t Size() const { return size_; }

  private:
    void Unmap();
    void* base_ = nullptr;
    size_t mappedLength_ = 0;
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace zarn::platform
