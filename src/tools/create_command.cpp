/*
 * Implements the create subcommand. It parses exactly one positional path and refuses it when a
 * file is already there. It then asks CpkArchive to create an empty archive at that path, and each
 * failure is reported through CommandFailed.
 */
#include "tools/create_command.h"

#include "cpk/cpk_archive.h"
#include "tools/arguments.h"
#include "util/file_exists.h"

namespace zarn {

const char* CreateCommand::Help() const {
    return "usage: cpktool create ARCHIVE\n"
           "Creates an empty archive; fails when ARCHIVE exists.\n";
}

int CreateCommand::Run(const std::vector<std::string>& arguments) {
    Arguments parsed;
    if (!parsed.Parse(arguments, {}, {}, 1, 1)) return CommandFailed(Name(), parsed.Error());
    const std::string& path = parsed.Positional()[0];
    if (FileExists(path)) return CommandFailed(Name(), path + " exists");
    CpkArchive archive;
    if (!archive.Create(path)) return CommandFailed(Name(), "cannot create " + path);
    return 0;
}

}  // namespace zarn
