/*
 * Copies the verified launcher file over the installed one, and records its version only once the
 * write has succeeded.
 */
#include "console/launcher_replacer.h"

#include <utility>

#include "platform/file_contents.h"
#include "store/text_table.h"
#include "util/report_error.h"

namespace zarn {

LauncherReplacer::LauncherReplacer(std::string launcherPath)
    : launcherPath_(std::move(launcherPath)) {}

bool LauncherReplacer::Handle(Process& process, const std::string& verifiedPath) {
    std::string program;
    if (!platform::ReadFileContents(verifiedPath, program)) {
        ReportError(TableText("OpenFileFailed"), verifiedPath);
        return false;
    }
    if (!platform::WriteFileAtomically(launcherPath_, program, 0755, true)) {
        ReportError(TableText("CreateFileFailed"));
        return false;
    }
    // This comes last, so a failed read or write leaves the recorded version matching the program
    // still installed.
    process.CommitLauncherVersion();
    return true;
}

}  // namespace zarn
