#include "update/launcher_handover.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/handover_descriptor.h"
#include "platform/program.h"
#include "platform/spawn.h"

namespace zarn {

bool LauncherHandover::Handle(Process& process, const std::string& verifiedPath) {
    if (::chmod(verifiedPath.c_str(), 0755) != 0) return false;
    const int descriptor = platform::OpenOwnProcessDescriptor();
    if (descriptor < 0) return false;
    const std::string argument = platform::ProgramPath() + "," + std::to_string(descriptor);
    const bool started = platform::SpawnProgram(verifiedPath, {argument}, process.moduleDir);
    ::close(descriptor);
    // Recording the version of a launcher that never ran would leave the old one
    // believing it is current.
    if (!started) return false;
    process.CommitLauncherVersion();
    platform::ExitNow(0);
}

}  // namespace zarn
