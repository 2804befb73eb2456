/*
 * Implements extract. It opens an archive read-only, collects its entry paths, and handles each
 * path that matches the optional inner path. Each such path is turned into a disk path below the
 * target directory, then directories are created and item content is written. Selected decides the
 * match and ExtractItem copies content through repeated OpenItem windows. Any refused path,
 * directory error or write failure ends the whole run through CommandFailed, and items already
 * written stay on disk.
 */
#include "tools/extract_command.h"

#include <algorithm>
#include <filesystem>

#include "cpk/cpk_archive.h"
#include "cpk/cpk_disk_path.h"
#include "platform/file.h"
#include "tools/archive_walk.h"
#include "tools/arguments.h"

namespace zarn {
namespace {

// An empty wanted selects everything. Only A–Z are folded, so 'Data\A.TXT' matches wanted 'data'
// through the 'data\' prefix test. 'database' does not match 'data', because the character after
// the prefix must be a backslash.
bool Selected(const std::string& path, const std::string& wanted) {
    if (wanted.empty()) return true;
    std::string lowerPath = path;
    std::string lowerWanted = wanted;
    for (std::string* text : {&lowerPath, &lowerWanted}) {
        std::transform(text->begin(), text->end(), text->begin(),
                       [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    }
    return lowerPath == lowerWanted || lowerPath.rfind(lowerWanted + "\\", 0) == 0;
}

// Writes the item's content; large stored items come window by window.
bool ExtractItem(CpkArchive& archive, int slot, const std::string& diskPath) {
    const platform::File out = platform::File::Open(diskPath, platform::File::Mode::kCreate);
    if (!out.IsOpen()) return false;
    const uint32_t size = archive.Entry(slot).unpackedSize;
    uint32_t written = 0;
    // Runs at least once, so a zero-size item still goes through OpenItem once; the output file
    // was already created by Open above.
    do {
        const auto item = archive.OpenItem(slot, written, false);
        if (!item) return false;
        // A compressed item is written as its whole Size() at once. A stored window is clamped to
        // the bytes still missing: with size 10, written 8 and Available 4, it writes 2.
        const uint32_t length =
            item->Compressed() ? item->Size() : std::min(item->Available(), size - written);
        if (!out.WriteFullyAt(item->Buffer(), length, written)) return false;
        written += length;
    } while (written < size);
    return true;
}

}  // namespace

const char* ExtractCommand::Help() const {
    return "usage: cpktool extract ARCHIVE [INNER_PATH] [-C DIR]\n"
           "Writes every item (or INNER_PATH and what lies below it) to DIR (default: the\n"
           "working directory), with '\\' turned into '/'. Paths that would leave DIR are\n"
           "refused.\n";
}

int ExtractCommand::Run(const std::vector<std::string>& arguments) {
    Arguments parsed;
    if (!parsed.Parse(arguments, {}, {"-C"}, 1, 2)) return CommandFailed(Name(), parsed.Error());
    CpkArchive archive;
    if (!archive.Open(parsed.Positional()[0], CpkArchive::Access::kReadOnly)) {
        return CommandFailed(Name(), "cannot open " + parsed.Positional()[0]);
    }
    const std::string wanted = parsed.Positional().size() > 1 ? parsed.Positional()[1] : "";
    const std::string directory = parsed.Has("-C") ? parsed.Option("-C") : ".";
    std::vector<ArchiveEntryPath> entries;
    if (!CollectEntries(archive, entries)) return CommandFailed(Name(), "damaged entry names");
    size_t extracted = 0;
    for (const ArchiveEntryPath& entry : entries) {
        if (!Selected(entry.path, wanted)) continue;
        std::string relative;
        if (!ArchivePathToDiskPath(entry.path, relative)) {
            return CommandFailed(Name(), "refusing unsafe path " + entry.path);
        }
        // relative has already passed ArchivePathToDiskPath, and only then is it joined below the
        // chosen directory.
        const std::filesystem::path target = std::filesystem::path(directory) / relative;
        const bool isDirectory = archive.Entry(entry.slot).IsDirectory();
        std::error_code code;
        // For a file only its parent chain is created; for a directory entry the directory itself
        // is created, so empty directories appear too.
        std::filesystem::create_directories(isDirectory ? target : target.parent_path(), code);
        if (code) return CommandFailed(Name(), "cannot create " + target.string());
        if (!isDirectory && !ExtractItem(archive, entry.slot, target.string())) {
            return CommandFailed(Name(), "cannot extract " + entry.path);
        }
        ++extracted;
    }
    // A named inner path that matched nothing is an error, but an unfiltered run over an archive
    // with no entries succeeds.
    if (!wanted.empty() && extracted == 0) return CommandFailed(Name(), "no entry " + wanted);
    return 0;
}

}  // namespace zarn
