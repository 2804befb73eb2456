#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarn {

// What zarn-update was asked to do.
struct UpdateOptions {
    std::string installDirectory;  // absolute, with a trailing '/'
    bool startGame = false;
    bool unattended = false;  // --yes
    bool verbose = false;
    bool help = false;
    // Give up when the server could not be reached for this long; 0: never.
    uint64_t giveUpSeconds = 60;
    std::vector<std::string> gameArguments;  // what follows "--", for --start-game
};

// Reads zarn-update's command line. The installation defaults to the program's
// own directory. False, with the reason in `error`, for an unknown option or a
// missing value.
bool ParseUpdateOptions(int argc, const char* const* argv, UpdateOptions& options,
                        std::string& error);

std::string UsageText();

}  // namespace zarn
