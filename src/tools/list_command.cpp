/*
 * Implements list. It opens the archive read-only and prints one tab-separated line for each entry
 * CollectEntries returns. With --all it then walks every slot of the entry table and prints the
 * free regions by offset and stored length.
 */
#include "tools/list_command.h"

#include <cstdio>

#include "cpk/cpk_archive.h"
#include "tools/archive_walk.h"
#include "tools/arguments.h"

namespace zarn {

const char* ListCommand::Help() const {
    return "usage: cpktool list ARCHIVE [--all]\n"
           "One line per live entry, sorted by path, fields separated by tabs:\n"
           "  TYPE(d|f) SIZE STORED_SIZE METHOD FLAGS PATH\n"
           "--all  also list free regions: 'free OFFSET LENGTH'\n";
}

int ListCommand::Run(const std::vector<std::string>& arguments) {
    Arguments parsed;
    if (!parsed.Parse(arguments, {"--all"}, {}, 1, 1)) return CommandFailed(Name(), parsed.Error());
    CpkArchive archive;
    if (!archive.Open(parsed.Positional()[0], CpkArchive::Access::kReadOnly)) {
        return CommandFailed(Name(), "cannot open " + parsed.Positional()[0]);
    }
    std::vector<ArchiveEntryPath> entries;
    if (!CollectEntries(archive, entries)) return CommandFailed(Name(), "damaged entry names");
    // The order and the path text come from CollectEntries; the other fields of each line come
    // from that slot's entry.
    for (const ArchiveEntryPath& item : entries) {
        const CpkEntry& entry = archive.Entry(item.slot);
        std::printf("%c\t%u\t%u\t%u\t0x%04x\t%s\n", entry.IsDirectory() ? 'd' : 'f',
                    entry.unpackedSize, entry.storedSize, entry.method, entry.flags,
                    item.path.c_str());
    }
    if (parsed.Has("--all")) {
        for (int slot = 0; slot < archive.EntryCount(); ++slot) {
            const CpkEntry& entry = archive.Entry(slot);
            // A free region is a slot that is both in use and marked free, and its storedSize is
            // the region's length. These lines come in slot order, not sorted by offset.
            if (entry.IsUsed() && entry.IsFree()) {
                std::printf("free\t%u\t%u\n", entry.offset, entry.storedSize);
            }
        }
    }
    return 0;
}

}  // namespace zarn
