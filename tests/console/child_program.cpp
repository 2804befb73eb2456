/*
 * Starts a test's program with posix_spawn in a new session. Its standard input comes from
 * /dev/null, its output and error are truncated into the given files, and its environment is the
 * current one with chosen variables replaced. Wait polls waitpid every 10 ms until the child ends
 * or the deadline passes. Reaping sets pid_ to -1, after which Signal and the destructor do
 * nothing.
 */
#include "child_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/clock.h"

extern char** environ;

namespace zarn::test {
namespace {

// Our environment with every "NAME=value" of `replacements` put in place of NAME.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& replacements) {
    // Replacements come first in the result; each inherited entry follows unless some replacement
    // starts with its name.
    std::vector<std::string> result(replacements);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        // The name keeps its '=': for "PATH=/bin" it is "PATH=", so a replacement "PATH=/x"
        // matches it but "PATHEXT=1" does not.
        const std::string name = variable.substr(0, variable.find('=') + 1);
        bool replaced = false;
        for (const std::string& replacement : replacements)
            replaced |= replacement.starts_with(name);
        if (!replaced) result.push_back(variable);
    }
    return result;
}

// The pointers point into `texts`, which must outlive them and must not be resized. The trailing
// null ends the list, as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& outputPath, const std::string& errorPath,
                           const std::vector<std::string>& environment) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = EnvironmentWith(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Its own session: no controlling terminal, so questions are never put to ours.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envpPointers = Pointers(envp);
    // posix_spawn returns an error number on failure. pid_ is then -1, so Started is false and
    // Wait returns -1 at once.
    if (::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argvPointers.data(),
                      envpPointers.data()) != 0) {
        pid_ = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

ChildProgram::~ChildProgram() {
    // Nothing to do after a failed spawn or once Wait has reaped the child.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

void ChildProgram::Signal(int signal) const {
    if (pid_ > 0) ::kill(pid_, signal);
}

int ChildProgram::Wait(uint64_t timeoutMs) {
    const uint64_t deadline = platform::NowMs() + timeoutMs;
    while (pid_ > 0) {
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            pid_ = -1;
            // For example, SIGKILL (9) gives 137 and SIGINT (2) gives 130.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // A time-out leaves pid_ set, so a later Wait can go on waiting and the destructor still
        // kills the child.
        if (ended < 0 || platform::NowMs() >= deadline) return -1;
        platform::SleepMs(10);
    }
    return status_;
}

}  // namespace zarn::test
