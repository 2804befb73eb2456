#include "platform/handover_descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/last_error.h"

namespace zarn::platform {
namespace {

// Only a pidfd may be waited on: any other number (0 is the terminal) would
// block on something that is not a process.
bool IsProcessDescriptor(int descriptor) {
    if (descriptor < 0) return false;
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 && std::string(target, static_cast<size_t>(length)) == "anon_inode:[pidfd]";
}

}  // namespace

int OpenOwnProcessDescriptor() {
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0));
    if (descriptor < 0) {
        RecordErrno();
        return -1;
    }
    // pidfd_open sets close-on-exec; the successor must inherit it.
    ::fcntl(descriptor, F_SETFD, 0);
    return descriptor;
}

void WaitForProcessEnd(int descriptor) {
    if (!IsProcessDescriptor(descriptor)) return;
    pollfd entry{descriptor, POLLIN, 0};
    while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
    }
    ::close(descriptor);
}

}  // namespace zarn::platform
