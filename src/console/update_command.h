#pragma once

#include "console/update_options.h"

namespace zarn {

// Exit statuses of zarn-update.
enum ExitStatus : int {
    kExitUpToDate = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitInterrupted = 130,
};

// Brings the installation up to date from the terminal: the install's text table,
// the "zarn_launcher" lock the window takes too, one update run shown on stdout
// and kept in the update log, and the game started afterwards when asked.
// Returns the exit status. Call from main before any other thread exists.
int RunUpdateCommand(const UpdateOptions& options);

}  // namespace zarn
