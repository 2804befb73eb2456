/*
 * Starts child processes with posix_spawn. Spawn builds the null-terminated argument vector with
 * the path as argv[0] and adds a chdir action when a directory is given. It then picks
 * posix_spawnp, which searches PATH, or posix_spawn, which takes the path literally. SpawnProgram
 * uses the literal form; OpenUrl runs xdg-open found on PATH.
 */
#include "platform/spawn.h"

#include <spawn.h>
#include <sys/wait.h>

#include "platform/last_error.h"

extern char** environ;

namespace zarn::platform {
namespace {

// Holds the file actions of one spawn for its duration.
class SpawnActions {
  public:
    // The file actions are set up on construction and released on every exit from Spawn, the
    // failure return included.
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
};

bool Spawn(const std::string& path, const std::vector<std::string>& arguments,
           const std::string& workingDirectory, bool searchPath) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    SpawnActions actions;
    if (!workingDirectory.empty()) {
        ::posix_spawn_file_actions_addchdir_np(actions.Get(), workingDirectory.c_str());
    }
    pid_t child = 0;
    const auto spawn = searchPath ? ::posix_spawnp : ::posix_spawn;
    // posix_spawn reports failure through its return value, not errno, so that number becomes the
    // last error; the child gets this process's environment.
    const int error = spawn(&child, path.c_str(), actions.Get(), nullptr, argv.data(), environ);
    if (error != 0) {
        SetLastError(error);
        return false;
    }
    return true;
}

}  // namespace

// A relative path names a file below the working directory, never one on PATH.
bool SpawnProgram(const std::string& path, const std::vector<std::string>& arguments,
                  const std::string& workingDirectory) {
    return Spawn(path, arguments, workingDirectory, false);
}

bool OpenUrl(const std::string& url) {
    return Spawn("xdg-open", {url}, {}, true);
}

}  // namespace zarn::platform
