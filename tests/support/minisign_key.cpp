/*
 * Runs the minisign command-line tool as a child process, first to make a key pair with no
 * password in a directory and then to sign files with it. RunQuietly builds the argument vector
 * and spawns the program. MinisignKey reads the public key back from the file the tool wrote. The
 * constructor must succeed before Sign can work, because Sign uses the secret key file the
 * constructor made.
 */
#include "minisign_key.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <vector>

#include "temp_dir.h"

extern char** environ;

namespace zarn::test {

int RunQuietly(const std::string& program, const std::initializer_list<std::string>& arguments) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // word.data() gives mutable char pointers into `words`, so `words` must outlive the spawn;
    // posix_spawnp takes the list as char* const* ending in nullptr.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 0 to 2 point at /dev/null, so the child reads no input and its output is
    // discarded.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int error =
        posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    // A failed waitpid or a child killed by a signal is reported as -1, the same as a failed
    // spawn.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

MinisignKey::MinisignKey(const std::string& directory)
    : secretKeyPath_(directory + "/minisign.key") {
    const std::string publicKeyPath = directory + "/minisign.pub";
    if (RunQuietly("minisign", {"-G", "-W", "-f", "-p", publicKeyPath, "-s", secretKeyPath_}) !=
        0) {
        return;
    }
    // The second line of the key file is the key itself.
    const std::string text = ReadFile(publicKeyPath);
    const size_t start = text.find('\n');
    if (start == std::string::npos) return;
    // Takes the text between the first and second newline. With no second newline, the count wraps
    // to a huge value and substr takes the rest of the file.
    publicKey_ = text.substr(start + 1, text.find('\n', start + 1) - start - 1);
}

bool MinisignKey::Sign(const std::string& file, bool legacy,
                       const std::string& signaturePath) const {
    const std::string target = signaturePath.empty() ? file + ".minisig" : signaturePath;
    if (legacy) {
        return RunQuietly("minisign", {"-S", "-l", "-s", secretKeyPath_, "-m", file, "-x", target,
                                       "-t", "legacy test signature"}) == 0;
    }
    return RunQuietly("minisign", {"-S", "-s", secretKeyPath_, "-m", file, "-x", target, "-t",
                                   "test signature"}) == 0;
}

}  // namespace zarn::test
