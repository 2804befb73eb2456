/*
 * These helpers write and read archives through the production archive classes. BuildArchive
 * creates a fresh archive and adds each file as a block named after the last '\'-separated part of
 * its path. ReadArchiveItem reopens the archive read-only, looks the item up by path key, and
 * gathers its content.
 */
#include "archive_builder.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "cpk/cpk_archive.h"
#include "cpk/cpk_block.h"
#include "cpk/cpk_path_key.h"

namespace zarn::test {

bool BuildArchive(const std::string& path, const std::vector<ArchiveFile>& files) {
    ::unlink(path.c_str());
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    CpkArchive archive;
    if (!archive.Create(path)) return false;
    for (const ArchiveFile& file : files) {
        // For a path without '\', rfind returns npos, and npos + 1 wraps to 0, so the whole path
        // becomes the name.
        const std::string name = file.path.substr(file.path.rfind('\\') + 1);
        const auto storage = file.compressed ? CpkBlock::Storage::kLzo : CpkBlock::Storage::kStore;
        if (!AddBlock(archive, file.path, CpkBlock::ForContent(name, file.content, storage))) {
            return false;
        }
    }
    return true;
}

std::string ReadArchiveItem(const std::string& archivePath, const std::string& innerPath,
                            bool* found) {
    if (found != nullptr) *found = false;
    CpkArchive archive;
    if (!archive.Open(archivePath, CpkArchive::Access::kReadOnly)) return {};
    const int slot = archive.Find(CpkPathKey(innerPath));
    if (slot < 0) return {};
    std::string content;
    // A large stored item comes in windows.
    do {
        // Each pass opens the item at the byte count gathered so far. A compressed item yields its
        // whole Size at once; a stored one yields at most Available bytes from that offset.
        const auto offset = static_cast<uint32_t>(content.size());
        const std::unique_ptr<CpkItem> item = archive.OpenItem(slot, offset, false);
        if (!item) return {};
        const uint32_t length =
            item->Compressed() ? item->Size() : std::min(item->Available(), item->Size() - offset);
        content.append(reinterpret_cast<const char*>(item->Buffer()), length);
    } while (content.size() < archive.Entry(slot).unpackedSize);
    if (found != nullptr) *found = true;
    return content;
}

}  // namespace zarn::test
