/*
 * RunCpktool runs the binary at the build-time path ZARN_CPKTOOL in a forked child, with stdout
 * and stderr sharing one pipe. The parent reads that pipe to end of file, then reaps the child and
 * returns its exit status, or -1 when the child could not be started or did not exit normally.
 */
#include "cpktool_runner.h"

#include <sys/wait.h>
#include <unistd.h>

namespace zarn::test {

int RunCpktool(const std::vector<std::string>& arguments, std::string* output) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return -1;
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        // argv[0] is the tool path. The strings only need to live until exec replaces the process
        // image.
        std::vector<char*> argv{const_cast<char*>(ZARN_CPKTOOL)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        // execv needs the list to end with a null pointer.
        argv.push_back(nullptr);
        ::execv(ZARN_CPKTOOL, argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The write end was closed first, so read reaches end of file once the child closes its
    // copies. Reading before waitpid keeps a full pipe from stalling the child.
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    if (output != nullptr) *output = std::move(text);
    return WEXITSTATUS(status);
}

}  // namespace zarn::test
