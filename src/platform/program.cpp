/*
 * Answers questions about the running process from Linux sources: its executable path through
 * /proc/self/exe, that path's directory and the joined argument text; it also changes the working
 * directory and exits at once.
 */
#include "platform/program.h"

#include <unistd.h>

#include <climits>

#include "platform/last_error.h"

namespace zarn::platform {

std::string ProgramPath() {
    char buffer[PATH_MAX];
    // readlink adds no terminating null, so the string is built from the length it returns.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length < 0) {
        RecordErrno();
        return {};
    }
    return std::string(buffer, static_cast<size_t>(length));
}

std::string ProgramDirectory() {
    const std::string path = ProgramPath();
    // When the path holds no '/', as with the empty result of a failed ProgramPath, rfind's npos
    // plus one wraps to 0 and the result is empty; /usr/bin/x gives /usr/bin/.
    return path.substr(0, path.rfind('/') + 1);
}

std::string ArgumentText(int argc, const char* const* argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text.push_back(' ');
        text.append(argv[i]);
    }
    return text;
}

bool ChangeDirectory(const std::string& directory) {
    if (::chdir(directory.c_str()) != 0) return RecordErrno();
    return true;
}

void ExitNow(int code) {
    ::_exit(code);
}

}  // namespace zarn::platform
