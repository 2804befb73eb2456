/*
 * Turns item content into a ready entry and block, then adds that block to an archive in the order
 * the archive requires: directories, AddFile, one WriteBlock with the whole block, CommitFile.
 * ForContent decides between LZO and stored bytes and appends the name trailer. AddDirectories and
 * AddBlock only call the archive's public operations, which do their own reporting.
 */
#include "cpk/cpk_block.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <vector>

#include "util/md5.h"

namespace zarn {
namespace {

// Unlike a directory trailer, the MD5 here covers the unpacked content, not the name. A 5-byte
// name gives a 63-byte trailer whose last 16 bytes hold the digest.
std::string Trailer(std::string_view name, std::string_view content) {
    std::string trailer(name);
    trailer.append(2 + 56, '\0');
    Md5Digest digest;
    Md5Buffer(content.data(), content.size(), digest);
    std::copy(digest.begin(), digest.end(), trailer.end() - 16);
    return trailer;
}

// Empty when compression does not make the content smaller.
std::string CompressLzo(std::string_view content) {
    std::vector<unsigned char> work(LZO1X_999_MEM_COMPRESS);
    // The buffer holds the content plus a sixteenth plus 67 bytes, enough for LZO1X output on
    // input it cannot shrink.
    std::string packed(content.size() + content.size() / 16 + 64 + 3, '\0');
    lzo_uint packedLength = packed.size();
    const int code = lzo1x_999_compress(
        reinterpret_cast<const unsigned char*>(content.data()), content.size(),
        reinterpret_cast<unsigned char*>(packed.data()), &packedLength, work.data());
    // A result no smaller than the input is dropped. For example, 100 bytes packing to 100 stay
    // stored.
    if (code != LZO_E_OK || packedLength >= content.size()) return {};
    packed.resize(packedLength);
    return packed;
}

}  // namespace

CpkBlock CpkBlock::ForContent(std::string_view name, std::string_view content, Storage storage) {
    CpkBlock block;
    block.entry.flags = CpkEntry::kUsed;
    block.entry.unpackedSize = static_cast<uint32_t>(content.size());
    std::string packed = storage == Storage::kLzo ? CompressLzo(content) : std::string();
    if (!packed.empty()) {
        block.entry.method = CpkEntry::kLzo;
        block.bytes = std::move(packed);
    } else {
        block.entry.method = CpkEntry::kStored;
        block.bytes = content;
        // Only stored items get kLarge; an LZO item keeps plain flags whatever its size.
        if (content.size() >= CpkArchive::kLargeWindow) block.entry.flags |= CpkEntry::kLarge;
    }
    // storedSize leaves out the trailer, which trailerSize counts, so the block is storedSize +
    // trailerSize bytes long.
    block.entry.storedSize = static_cast<uint32_t>(block.bytes.size());
    const std::string trailer = Trailer(name, content);
    block.entry.trailerSize = static_cast<uint32_t>(trailer.size());
    block.bytes += trailer;
    return block;
}

uint32_t AddDirectories(CpkArchive& archive, std::string_view path) {
    uint32_t key = 0;
    size_t start = 0;
    // i runs up to path.size() so the last component needs no closing backslash. For «a\\b» the
    // empty component between the doubled backslashes fails i > start and is skipped.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\') continue;
        if (i > start) key = archive.AddDirectory(path.substr(start, i - start), key);
        // A failed AddDirectory ends the walk with kNoKey, so no child is created under a missing
        // parent.
        if (key == CpkArchive::kNoKey) return key;
        start = i + 1;
    }
    return key;
}

bool AddBlock(CpkArchive& archive, std::string_view innerPath, const CpkBlock& block) {
    const size_t slash = innerPath.rfind('\\');
    // A path without a backslash, or with only a leading one, is placed under the root (key 0).
    const uint32_t parent = slash == std::string_view::npos || slash == 0
                                ? 0
                                : AddDirectories(archive, innerPath.substr(0, slash));
    if (parent == CpkArchive::kNoKey) return false;
    const int slot = archive.AddFile(innerPath, parent, block.entry);
    // CommitFile runs only after the reservation and the full write succeeded; otherwise the short
    // circuit stops before it.
    return slot >= 0 &&
           archive.WriteBlock(slot, 0, block.bytes.data(),
                              static_cast<uint32_t>(block.bytes.size())) &&
           archive.CommitFile(slot);
}

}  // namespace zarn
