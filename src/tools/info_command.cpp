/*
 * Implements info. It opens the archive read-only and prints each header field, plus the file
 * size, as a 'name value' line on stdout. The magic is printed in hex and the other fields in
 * decimal.
 */
#include "tools/info_command.h"

#include <cstdio>

#include "cpk/cpk_archive.h"
#include "tools/arguments.h"

namespace zarn {

const char* InfoCommand::Help() const {
    return "usage: cpktool info ARCHIVE\n"
           "Prints the header fields, one 'name value' pair a line.\n";
}

int InfoCommand::Run(const std::vector<std::string>& arguments) {
    Arguments parsed;
    if (!parsed.Parse(arguments, {}, {}, 1, 1)) return CommandFailed(Name(), parsed.Error());
    CpkArchive archive;
    if (!archive.Open(parsed.Positional()[0], CpkArchive::Access::kReadOnly)) {
        return CommandFailed(Name(), "cannot open " + parsed.Positional()[0]);
    }
    const CpkHeader& header = archive.Header();
    // The size is cast to unsigned long long to match the %llu conversion, whatever type FileSize
    // returns.
    std::printf(
        "magic 0x%08x\nversion %u\ntableOffset %u\nliveCount %u\nentryCount %u\n"
        "capacity %u\nfreeCount %u\nendOffset %u\nfileSize %llu\n",
        header.magic, header.version, header.tableOffset, header.liveCount, header.entryCount,
        header.capacity, header.freeCount, header.endOffset,
        static_cast<unsigned long long>(archive.FileSize()));
    return 0;
}

}  // namespace zarn
