/*
 * Reads whole files through File. A file is replaced by writing a temporary sibling made with
 * mkostemp, setting its mode, writing and fsyncing it, then renaming it over the target. On any
 * failure the temporary is removed.
 */
#include "platform/file_contents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/file.h"
#include "platform/last_error.h"

namespace zarn::platform {
namespace {

mode_t ModeFor(const std::string& path, unsigned newFileMode, bool forceMode) {
    struct stat info {};
    // 07777 keeps the setuid, setgid and sticky bits along with the permission bits.
    if (!forceMode && ::stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
    return static_cast<mode_t>(newFileMode);
}

bool WriteAndSync(int fd, std::string_view contents) {
    size_t done = 0;
    while (done < contents.size()) {
        const ssize_t written = ::write(fd, contents.data() + done, contents.size() - done);
        if (written < 0) {
            // An interrupted write is retried; short writes continue from `done`.
            if (errno == EINTR) continue;
            return RecordErrno();
        }
        done += static_cast<size_t>(written);
    }
    if (::fsync(fd) != 0) return RecordErrno();
    return true;
}

}  // namespace

bool ReadFileContents(const std::string& path, std::string& contents) {
    File file = File::Open(path, File::Mode::kRead);
    if (!file.IsOpen()) return false;
    const int64_t size = file.Size();
    if (size < 0) return false;
    contents.assign(static_cast<size_t>(size), '\0');
    if (size > 0 && !file.ReadFullyAt(contents.data(), contents.size(), 0)) return false;
    return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view contents, unsigned newFileMode,
                         bool forceMode) {
    const mode_t mode = ModeFor(path, newFileMode, forceMode);
    // For "cfg.ini" the template is "cfg.ini.tmpXXXXXX", which mkostemp fills in; beside the
    // target, so rename stays on one file system.
    std::vector<char> temporary(path.begin(), path.end());
    const std::string suffix = ".tmpXXXXXX";
    temporary.insert(temporary.end(), suffix.begin(), suffix.end());
    temporary.push_back('\0');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return RecordErrno();
    // mkostemp creates the file with mode 0600, so the wanted mode is set before any data goes in.
    bool ok = ::fchmod(fd, mode) == 0 || RecordErrno();
    ok = ok && WriteAndSync(fd, contents);
    ::close(fd);
    if (ok && ::rename(temporary.data(), path.c_str()) != 0) ok = RecordErrno();
    if (!ok) ::unlink(temporary.data());
    return ok;
}

}  // namespace zarn::platform
