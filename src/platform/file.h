#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zarn::platform {

// An open file descriptor. Movable, not copyable; closes on destruction.
// Positional reads and writes may run from several threads at once; opening,
// moving and closing may not.
class File {
  public:
    enum class Mode {
        kRead,          // existing file, read only
        kReadWrite,     // existing file
        kCreate,        // create or truncate, read and write
        kOpenOrCreate,  // create when missing, keep contents, read and write
    };
    enum class Sharing { kShared, kExclusive };

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // An exclusive open also fails when another opener holds the file exclusively.
    static File Open(const std::string& path, Mode mode, Sharing sharing = Sharing::kShared);

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    // Return the number of bytes moved, or -1 on error (last error kept).
    int64_t ReadAt(void* buffer, size_t length, uint64_t offset) const;
    int64_t WriteAt(const void* buffer, size_t length, uint64_t offset) const;
    // Loops over short transfers; false on error or end of file.
    bool ReadFullyAt(void* buffer, size_t length, uint64_t offset) const;
    bool WriteFullyAt(const void* buffer, size_t length, uint64_t offset) const;

    int64_t Size() const;  // -1 on error
    bool Truncate(uint64_t length) const;
    bool Sync() const;
    void Close();

  private:
    explicit File(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace zarn::platform
