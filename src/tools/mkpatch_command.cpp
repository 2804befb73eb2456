/*
 * Implements mkpatch. It lists NEW_DIR and takes each regular file in turn. A plain file is added
 * whole as an LZO item when it is new or its bytes differ from OLD_DIR. An archive, recognised by
 * extension and magic, contributes only the items that are new or changed against the old archive,
 * placed below its own archive path. Items are compared by entry fields and then by raw block, so
 * nothing is decompressed. The first failure closes and deletes the partial patch.
 */
#include "tools/mkpatch_command.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "cpk/cpk_archive.h"
#include "cpk/cpk_block.h"
#include "cpk/cpk_header.h"
#include "cpk/cpk_path_key.h"
#include "platform/file_contents.h"
#include "tools/archive_walk.h"
#include "tools/arguments.h"
#include "tools/tree_files.h"
#include "util/file_exists.h"

namespace zarn {
namespace {

// Both the case-insensitive .cpk suffix and the four-byte magic at offset 0 must match. A missing
// or short file reads as not an archive, so an old tree without that file is treated as having no
// old archive.
bool IsArchiveFile(const std::string& path) {
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".cpk") != 0) return false;
    const platform::File file = platform::File::Open(path, platform::File::Mode::kRead);
    unsigned char magic[4] = {};
    return file.IsOpen() && file.ReadFullyAt(magic, sizeof magic, 0) &&
           std::memcmp(magic, "RST\x1A", 4) == 0;
}

// The stored bytes and trailer of an item.
bool ReadBlock(CpkArchive& archive, int slot, std::string& block) {
    // block is cleared first. Each OpenItem starts at the current length and appends what that
    // window has available, until BlockSize bytes are held.
    const uint64_t size = archive.Entry(slot).BlockSize();
    block.clear();
    while (block.size() < size) {
        const auto item = archive.OpenItem(slot, static_cast<uint32_t>(block.size()), true);
        if (!item) return false;
        block.append(reinterpret_cast<const char*>(item->Data()), item->Available());
    }
    return true;
}

// The entry fields are compared first, so both blocks are read only when flags, method, sizes and
// trailer size all agree.
bool SameItem(CpkArchive& oldArchive, int oldSlot, CpkArchive& newArchive, int newSlot) {
    const CpkEntry& a = oldArchive.Entry(oldSlot);
    const CpkEntry& b = newArchive.Entry(newSlot);
    if (a.flags != b.flags || a.method != b.method || a.storedSize != b.storedSize ||
        a.unpackedSize != b.unpackedSize || a.trailerSize != b.trailerSize) {
        return false;
    }
    std::string oldBlock;
    std::string newBlock;
    return ReadBlock(oldArchive, oldSlot, oldBlock) && ReadBlock(newArchive, newSlot, newBlock) &&
           oldBlock == newBlock;
}

}  // namespace

const char* MakePatchCommand::Help() const {
    return "usage: cpktool mkpatch OLD_DIR NEW_DIR OUT.cpk\n"
           "Builds a patch archive whose tree mirrors the installation: files of NEW_DIR\n"
           "that are new or differ from OLD_DIR become items (LZO where it helps); items of\n"
           "a game archive x.cpk that are new or changed are copied with their stored bytes\n"
           "and trailers below a directory entry named x.cpk. Deletions are not carried.\n";
}

int MakePatchCommand::Run(const std::vector<std::string>& arguments) {
    Arguments parsed;
    if (!parsed.Parse(arguments, {}, {}, 3, 3)) return CommandFailed(Name(), parsed.Error());
    const std::string& oldRoot = parsed.Positional()[0];
    const std::string& newRoot = parsed.Positional()[1];
    const std::string& outPath = parsed.Positional()[2];
    if (FileExists(outPath)) return CommandFailed(Name(), outPath + " exists");
    std::vector<std::string> files;
    std::vector<std::string> directories;
    std::string error;
    if (!ListTree(newRoot, files, directories, error)) return CommandFailed(Name(), error);

    CpkArchive patch;
    // A failed build is deleted, so nothing is gained by syncing every commit.
    patch.SetCommitMode(CpkCommitWriter::Mode::kInPlace);
    if (!patch.Create(outPath)) return CommandFailed(Name(), "cannot create " + outPath);
    // files arrive sorted from ListTree, so items are added in path order.
    for (const std::string& file : files) {
        error = IsArchiveFile(newRoot + "/" + file)
                    ? AddArchiveChanges(oldRoot, newRoot, file, patch)
                    : AddFileChange(oldRoot, newRoot, file, patch);
        // On the first error the patch is closed and then removed, so no partial archive stays at
        // outPath.
        if (!error.empty()) {
            patch.Close();
            std::filesystem::remove(outPath);
            return CommandFailed(Name(), error);
        }
    }
    return 0;
}

std::string MakePatchCommand::AddFileChange(const std::string& oldRoot, const std::string& newRoot,
                                            const std::string& file, CpkArchive& patch) {
    std::string content;
    if (!platform::ReadFileContents(newRoot + "/" + file, content)) return "cannot read " + file;
    std::string oldContent;
    const std::string oldPath = oldRoot + "/" + file;
    // A missing or unreadable old file counts as changed, so the new file is added.
    if (FileExists(oldPath) && platform::ReadFileContents(oldPath, oldContent) &&
        oldContent == content) {
        return {};
    }
    // Sizes at or above kNoKey are refused before any block is built.
    if (content.size() >= CpkArchive::kNoKey) return file + " is too large";
    // The block is named by the last path component only; its place comes from the archive path,
    // e.g. 'data/a.txt' goes to 'data\a.txt' with name 'a.txt'.
    const std::string name = std::filesystem::path(file).filename().string();
    const CpkBlock block = CpkBlock::ForContent(name, content, CpkBlock::Storage::kLzo);
    return AddBlock(patch, ToArchivePath(file), block) ? std::string() : "cannot add " + file;
}

std::string MakePatchCommand::AddArchiveChanges(const std::string& oldRoot,
                                                const std::string& newRoot, const std::string& file,
                                                CpkArchive& patch) {
    CpkArchive newArchive;
    if (!newArchive.Open(newRoot + "/" + file, CpkArchive::Access::kReadOnly)) {
        return "cannot open " + file;
    }
    CpkArchive oldArchive;
    const std::string oldPath = oldRoot + "/" + file;
    // With no old archive at oldPath, oldArchive stays closed and every item counts as new. A file
    // that passes IsArchiveFile but fails to open is an error.
    if (IsArchiveFile(oldPath) && !oldArchive.Open(oldPath, CpkArchive::Access::kReadOnly)) {
        return "cannot open " + oldPath;
    }
    std::vector<ArchiveEntryPath> entries;
    if (!CollectEntries(newArchive, entries)) return "damaged entry names in " + file;
    for (const ArchiveEntryPath& entry : entries) {
        // Directory entries are skipped. For file 'data/pack.cpk' and entry 'a\b.dds', the item is
        // copied to 'data\pack.cpk\a\b.dds'.
        if (newArchive.Entry(entry.slot).IsDirectory()) continue;
        const int oldSlot = oldArchive.IsOpen() ? oldArchive.Find(CpkPathKey(entry.path)) : -1;
        if (oldSlot >= 0 && SameItem(oldArchive, oldSlot, newArchive, entry.slot)) continue;
        const std::string inner = ToArchivePath(file) + "\\" + entry.path;
        if (!CopyItem(newArchive, entry.slot, patch, inner)) return "cannot copy " + inner;
    }
    return {};
}

}  // namespace zarn
