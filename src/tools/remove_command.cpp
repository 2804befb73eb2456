/*
 * Implements rm. It opens the archive with the default access, looks the inner path up by key,
 * then deletes that key.
 */
#include "tools/remove_command.h"

#include "cpk/cpk_archive.h"
#include "cpk/cpk_path_key.h"
#include "tools/arguments.h"

namespace zarn {

const char* RemoveCommand::Help() const {
    return "usage: cpktool rm ARCHIVE INNER_PATH\n"
           "Deletes the entry at INNER_PATH ('\\'-separated); a directory goes with its subtree.\n";
}

int RemoveCommand::Run(const std::vector<std::string>& arguments) {
    Arguments parsed;
    if (!parsed.Parse(arguments, {}, {}, 2, 2)) return CommandFailed(Name(), parsed.Error());
    CpkArchive archive;
    if (!archive.Open(parsed.Positional()[0])) {
        return CommandFailed(Name(), "cannot open " + parsed.Positional()[0]);
    }
    const std::string& inner = parsed.Positional()[1];
    // The lookup comes first so a missing entry is reported as 'no entry', apart from a DeleteKey
    // failure, which is reported as a write failure.
    if (archive.Find(CpkPathKey(inner)) < 0) return CommandFailed(Name(), "no entry " + inner);
    if (!archive.DeleteKey(CpkPathKey(inner)))
        return CommandFailed(Name(), "cannot write the archive");
    return 0;
}

}  // namespace zarn
