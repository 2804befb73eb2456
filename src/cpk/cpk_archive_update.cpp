// The writing operations of an archive: directories, file items, deletion.
#include <algorithm>
#include <array>

#include "cpk/cpk_archive.h"
#include "cpk/cpk_path_key.h"
#include "store/text_table.h"
#include "util/md5.h"
#include "util/report_error.h"
#include "util/write_with_retry.h"

namespace zarn {
namespace {

// Longest parent path MakePath accepts, leaving room for a name.
constexpr size_t kMaxParentLength = 313;

// Least room a group leaves ahead of the committed table when it moves it aside.
constexpr uint32_t kGroupRoom = 16 * 1024 * 1024;

std::string_view LastComponent(std::string_view name) {
    const size_t slash = name.rfind('\\');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

uint32_t KeyOf(const std::string& path) {
    return path.empty() ? CpkArchive::kNoKey : CpkPathKey(path);
}

}  // namespace

bool CpkArchive::MakePath(uint32_t parentKey, std::string_view name, std::string& path) {
    std::string parent;
    if (!FullPath(parentKey, parent)) return false;
    const std::string_view own = LastComponent(name);
    if (parent.size() + 1 + own.size() > kMaxPathLength) {
        ReportError(TableText("TooLongFileName"), std::string(own));
        return false;
    }
    if (parent.size() > kMaxParentLength) {
        ReportError(TableText("TooLongFileName"), parent);
        return false;
    }
    if (!parent.empty() && parent.back() != '\\') parent += '\\';
    path = LowerAscii(parent + std::string(own));
    return true;
}

std::optional<uint32_t> CpkArchive::Reserve(uint32_t blockSize) {
    const uint32_t reusable = group_.open ? group_.freeRegions : Header().freeCount;
    const std::optional<uint32_t> offset = table_.AllocateSpace(blockSize, reusable);
    if (!offset) ReportError(TableText("FindFreeCPKItemFailed"));
    return offset;
}

bool CpkArchive::Commit() {
    return group_.open || writer_.Commit(table_.Header(), table_.EncodeTable());
}

bool CpkArchive::MoveTableAside(uint32_t blockOffset, uint32_t blockSize) {
    uint32_t room = 0;
    if (group_.open) room = std::max(kGroupRoom, Header().endOffset - group_.startEnd);
    return writer_.MoveTableAside(blockOffset, blockSize, Header().endOffset, room);
}

// A group is crash-safe with one commit at its end because nothing it writes touches
// what the committed table uses: blocks go only into regions that were free before the
// group began (regions it frees stay unused until the commit), or onto the end, over
// which the committed table is first moved aside, with room ahead that grows with the
// group so that it moves a few times, not once per block. A kill leaves the committed
// state, at worst with a gap before the table that no entry uses.
bool CpkArchive::BeginGroup() {
    if (!Writable() || group_.open) return false;
    group_ = GroupState{true, true, false, Header().freeCount, Header().endOffset};
    return true;
}

bool CpkArchive::CommitGroup() {
    if (!group_.open) return false;
    if (!group_.sound || group_.reserved) {
        AbandonGroup();
        return false;
    }
    group_ = GroupState();
    if (Commit()) return true;
    // The writer still knows what is on disk, possibly the new state put aside.
    AbandonGroup();
    return false;
}

void CpkArchive::AbandonGroup() {
    RestoreCommitted();
}

void CpkArchive::Fail() {
    if (group_.open) {
        group_.sound = false;
    } else {
        RestoreCommitted();
    }
}

void CpkArchive::RestoreCommitted() {
    group_ = GroupState();
    if (!IsOpen()) return;
    if (!table_.Load(writer_.CommittedHeader(), writer_.CommittedTable(), FileSize()).empty()) {
        Close();
    }
}

uint32_t CpkArchive::AddDirectory(std::string_view name, uint32_t parentKey) {
    if (!Writable()) return kNoKey;
    if (!table_.EnsureCapacity()) {
        ReportError(TableText("FindFreeCPKItemFailed"));
        return kNoKey;
    }
    std::string path;
    if (!MakePath(parentKey, name, path)) return kNoKey;
    const uint32_t key = KeyOf(path);
    if (table_.HasKey(key)) return key;
    const std::string_view own = LastComponent(name);
    const auto trailerSize = static_cast<uint32_t>(own.size() + 58);
    const std::optional<uint32_t> offset = Reserve(trailerSize);
    if (!offset) return kNoKey;
    const int slot = table_.InsertSlot(key);
    if (slot < 0) {
        ReportError(TableText("FindFreeCPKItemFailed"));
        return kNoKey;
    }
    CpkEntry& entry = table_.MutableEntry(slot);
    entry.key = key;
    entry.flags = CpkEntry::kUsed | CpkEntry::kDirectory;
    entry.parentKey = parentKey;
    entry.offset = *offset;
    entry.trailerSize = trailerSize;
    if (!MoveTableAside(*offset, trailerSize) || !WriteDirTrailer(slot, own)) {
        Fail();
        return kNoKey;
    }
    table_.Count(slot);
    return Commit() ? key : kNoKey;
}

bool CpkArchive::WriteDirTrailer(int slot, std::string_view name) {
    std::string trailer(name);
    trailer.append(2 + 56, '\0');
    Md5Digest digest;
    Md5Buffer(name.data(), name.size(), digest);
    std::copy(digest.begin(), digest.end(), trailer.end() - 16);
    return file_.WriteFullyAt(trailer.data(), trailer.size(), Entry(slot).offset);
}

uint32_t CpkArchive::AddDirectoryChain(std::string_view path) {
    uint32_t key = 0;
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '.') return key;
        if (path[i] == '\\' && i > 0) {
            key = AddDirectory(path.substr(start, i - start), key);
            if (key == kNoKey) return kNoKey;
            start = i + 1;
        }
    }
    return start < path.size() ? AddDirectory(path.substr(start), key) : key;
}

int CpkArchive::AddFile(std::string_view name, uint32_t parentKey, const CpkEntry& source) {
    if (!Writable()) return -1;
    if (!table_.EnsureCapacity() || source.BlockSize() > kNoKey) {
        ReportError(TableText("FindFreeCPKItemFailed"));
        return -1;
    }
    std::string path;
    if (!MakePath(parentKey, name, path)) return -1;
    const uint32_t key = KeyOf(path);
    if (table_.HasKey(key)) DeleteKey(key);
    const auto blockSize = static_cast<uint32_t>(source.BlockSize());
    const std::optional<uint32_t> offset = Reserve(blockSize);
    if (!offset) return -1;
    const int slot = table_.InsertSlot(key);
    if (slot < 0) {
        ReportError(TableText("FindFreeCPKItemFailed"));
        return -1;
    }
    CpkEntry& entry = table_.MutableEntry(slot);
    entry = source;
    entry.key = key;
    entry.parentKey = parentKey;
    entry.offset = *offset;
    group_.reserved = true;
    if (!MoveTableAside(*offset, blockSize)) {
        Fail();
        return -1;
    }
    return slot;
}

bool CpkArchive::WriteBlock(int slot, uint32_t position, const void* data, uint32_t length) {
    if (!Writable() || slot < 0 || slot >= static_cast<int>(Header().capacity)) return false;
    const CpkEntry& entry = Entry(slot);
    if (uint64_t{position} + length > entry.BlockSize()) return false;
    const uint32_t at = entry.offset + position;
    FileWriter writer(file_, at);
    if (WriteWithRetry(writer, data, length, at)) return true;
    Fail();
    return false;
}

bool CpkArchive::CommitFile(int slot) {
    // Nothing reserved: AddFile failed, or a failed write took its slot back.
    if (!Writable() || !group_.reserved || slot < 0 ||
        slot >= static_cast<int>(Header().capacity)) {
        return false;
    }
    table_.Count(slot);
    group_.reserved = false;
    return Commit();
}

bool CpkArchive::DeleteKey(uint32_t key) {
    if (!Writable()) return false;
    const int slot = Find(key);
    if (slot < 0) return false;
    table_.MarkFree(slot);
    return Commit();
}

}  // namespace zarn
