#pragma once

#include "update/process.h"

namespace zarn {

// The launcher program's way with a newer launcher: start it in hand-over mode
// (the old program's path, a comma, an inherited process descriptor of this
// process that it waits on before it copies itself over the old program), record
// its version and end this process at once. Runs on the update worker.
class LauncherHandover : public NewLauncherHandler {
  public:
    // Returns (false) only when the new launcher could not be started; then
    // nothing is recorded and the old launcher stays in charge.
    bool Handle(Process& process, const std::string& verifiedPath) override;
};

}  // namespace zarn
