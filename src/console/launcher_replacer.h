#pragma once

#include <string>

#include "update/process.h"

namespace zarn {

// zarn-update is not the launcher, so nothing is handed over: a newer launcher
// whose signature verified takes the place of the installed program file at once
// (a temporary file with the executable bit, renamed over it), its version is
// recorded, and the run goes on with the game's patches. Runs on the update worker.
class LauncherReplacer : public NewLauncherHandler {
  public:
    // `launcherPath`: the installed launcher program, "<install>/zarn-launcher".
    explicit LauncherReplacer(std::string launcherPath);

    // False, after a report, when the new program cannot be read or put in place;
    // the installed launcher is then untouched.
    bool Handle(Process& process, const std::string& verifiedPath) override;

  private:
    const std::string launcherPath_;
};

}  // namespace zarn
