/*
 * Wraps a POSIX descriptor with positional pread and pwrite, which leave the shared file offset
 * alone and so can run from several threads. Each failing call keeps errno as the thread's last
 * error, and Open can add an advisory flock for exclusive use.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/last_error.h"

namespace zarn::platform {
namespace {

int OpenFlags(File::Mode mode) {
    switch (mode) {
        case File::Mode::kRead:
            return O_RDONLY;
        case File::Mode::kReadWrite:
            return O_RDWR;
        case File::Mode::kCreate:
            return O_RDWR | O_CREAT | O_TRUNC;
        case File::Mode::kOpenOrCreate:
            return O_RDWR | O_CREAT;
    }
    // Reached only for a value outside the enum.
    return O_RDONLY;
}

// Repeats a positional transfer until all of it is done; short transfers are normal.
template <typename Byte, typename Transfer>
bool TransferFully(Byte* bytes, size_t length, uint64_t offset, Transfer transfer) {
    while (length > 0) {
        const int64_t done = transfer(bytes, length, offset);
        // Zero ends the loop as a failure, so a read that meets end of file before `length` bytes
        // gives false.
        if (done <= 0) return false;
        bytes += done;
        length -= static_cast<size_t>(done);
        offset += static_cast<uint64_t>(done);
    }
    return true;
}

}  // namespace

File::~File() {
    Close();
}

// The source is left at -1 so its destructor closes nothing.
File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

File File::Open(const std::string& path, Mode mode, Sharing sharing) {
    // Truncation waits until the exclusive lock is ours, so a file another
    // opener holds is never emptied under it.
    int flags = OpenFlags(mode);
    const bool truncate = (flags & O_TRUNC) != 0;
    // O_TRUNC is taken out before open and done by Truncate only once the lock is held.
    if (sharing == Sharing::kExclusive) flags &= ~O_TRUNC;
    File file(::open(path.c_str(), flags | O_CLOEXEC, 0644));
    if (!file.IsOpen()) {
        RecordErrno();
        return file;
    }
    if (sharing == Sharing::kExclusive) {
        // LOCK_NB makes a held lock fail at once instead of waiting; the descriptor just opened
        // closes when `file` goes out of scope.
        if (::flock(file.fd_, LOCK_EX | LOCK_NB) != 0) {
            RecordErrno();
            return File();
        }
        // A failed truncate also returns a closed File, dropping the lock.
        if (truncate && !file.Truncate(0)) return File();
    }
    return file;
}

int64_t File::ReadAt(void* buffer, size_t length, uint64_t offset) const {
    ssize_t done;
    // A call interrupted by a signal before moving any byte is retried; other errors return -1.
    do {
        done = ::pread(fd_, buffer, length, static_cast<off_t>(offset));
    } while (done < 0 && errno == EINTR);
    if (done < 0) RecordErrno();
    return done;
}

int64_t File::WriteAt(const void* buffer, size_t length, uint64_t offset) const {
    ssize_t done;
    do {
        done = ::pwrite(fd_, buffer, length, static_cast<off_t>(offset));
    } while (done < 0 && errno == EINTR);
    if (done < 0) RecordErrno();
    return done;
}

bool File::ReadFullyAt(void* buffer, size_t length, uint64_t offset) const {
    return TransferFully(static_cast<char*>(buffer), length, offset,
                         [this](char* at, size_t n, uint64_t pos) { return ReadAt(at, n, pos); });
}

bool File::WriteFullyAt(const void* buffer, size_t length, uint64_t offset) const {
    return TransferFully(
        static_cast<const char*>(buffer), length, offset,
        [this](const char* at, size_t n, uint64_t pos) { return WriteAt(at, n, pos); });
}

int64_t File::Size() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        RecordErrno();
        return -1;
    }
    return info.st_size;
}

bool File::Truncate(uint64_t length) const {
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return RecordErrno();
    return true;
}

bool File::Sync() const {
    // fdatasync flushes the data and the metadata needed to read it back, but not timestamps
    // alone.
    if (::fdatasync(fd_) != 0) return RecordErrno();
    return true;
}

void File::Close() {
    // fd_ becomes -1 before close, so a second Close or the destructor does nothing.
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

}  // namespace zarn::platform
