/*
 * Maps a read-only window of a File, widening the start down to a page boundary as mmap requires
 * and hiding the extra lead bytes behind Data(). The view owns the mapping and unmaps it on
 * destruction, on move assignment or on reset.
 */
#include "platform/mapped_view.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/last_error.h"

namespace zarn::platform {

uint64_t AllocationGranularity() {
    // Read once; static initialisation is thread-safe since C++11.
    static const uint64_t granularity = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    return granularity;
}

MappedView::~MappedView() {
    Unmap();
}

MappedView::MappedView(MappedView&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      mappedLength_(std::exchange(other.mappedLength_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

MappedView& MappedView::operator=(MappedView&& other) noexcept {
    if (this != &other) {
        Unmap();
        base_ = std::exchange(other.base_, nullptr);
        mappedLength_ = std::exchange(other.mappedLength_, 0);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedView MappedView::Map(const File& file, uint64_t offset, size_t length) {
    MappedView view;
    const int64_t fileSize = file.Size();
    if (fileSize < 0) return view;
    // An empty range, or one reaching past the end, is refused; length is compared with size minus
    // offset so the sum cannot overflow.
    if (length == 0 || offset > static_cast<uint64_t>(fileSize) ||
        length > static_cast<uint64_t>(fileSize) - offset) {
        SetLastError(EINVAL);
        return view;
    }
    // With 4096-byte pages and offset 10000, start is 8192 and lead 1808: length plus 1808 bytes
    // are mapped and Data() is base plus 1808.
    const uint64_t start = offset - offset % AllocationGranularity();
    const size_t lead = static_cast<size_t>(offset - start);
    // MAP_POPULATE faults the pages in at once, so first reads do not stall on disk.
    void* base = ::mmap(nullptr, length + lead, PROT_READ, MAP_SHARED | MAP_POPULATE, file.Fd(),
                        static_cast<off_t>(start));
    if (base == MAP_FAILED) {
        RecordErrno();
        return view;
    }
    view.base_ = base;
    view.mappedLength_ = length + lead;
    view.data_ = static_cast<const unsigned char*>(base) + lead;
    view.size_ = length;
    return view;
}

void MappedView::Unmap() {
    // mappedLength_ includes the lead, matching what mmap was given.
    if (base_ != nullptr) ::munmap(std::exchange(base_, nullptr), mappedLength_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace zarn::platform
