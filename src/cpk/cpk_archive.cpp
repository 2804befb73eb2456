// Opening, closing and reading an archive. The writing operations are in
// cpk_archive_update.cpp.
#include "cpk/cpk_archive.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "cpk/cpk_path_key.h"
#include "platform/last_error.h"
#include "platform/mapped_view.h"
#include "store/text_table.h"
#include "util/file_exists.h"
#include "util/lzo_run.h"
#include "util/read_exact.h"
#include "util/report_error.h"

namespace zarn {
namespace {

// The longest trailer a name can need: a full path's worth of name, two zeros and
// the 56-byte block. Longer trailers (only a damaged archive has them) are read no
// further.
constexpr uint32_t kMaxTrailerRead = CpkArchive::kMaxPathLength + 58;

// LZO1X cannot expand one input byte to more than 255 output bytes (a long match
// costs at least one length byte per 255), so a larger unpacked size is damage; the
// bound keeps a damaged entry from asking for gigabytes.
bool PlausibleUnpackedSize(uint64_t unpacked, uint64_t stored) {
    return unpacked <= stored * 256 + 4096;
}

}  // namespace

bool CpkArchive::Refuse(const char* key) {
    ReportError(TableText(key), path_);
    Close();
    return false;
}

uint64_t CpkArchive::FileSize() const {
    const int64_t size = file_.Size();
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

bool CpkArchive::Open(const std::string& path, Access access) {
    Close();
    if (!FileExists(path)) return false;
    path_ = path;
    access_ = access;
    const auto mode = access == Access::kReadWrite ? platform::File::Mode::kReadWrite
                                                   : platform::File::Mode::kRead;
    file_ = platform::File::Open(path, mode, platform::File::Sharing::kExclusive);
    if (!file_.IsOpen()) return Refuse("OpenFileFailed");
    const uint64_t fileSize = FileSize();
    unsigned char headerBytes[CpkHeader::kSize] = {};
    if (!ReadExact(file_, headerBytes, sizeof headerBytes, 0)) return Refuse("ReadCPKHeadFailed");
    const CpkHeader header = CpkHeader::Decode(headerBytes);
    if (header.magic != CpkHeader::kMagic) return Refuse("UnknowCPKFormat");
    if (header.tableOffset > fileSize) {
        ReportError(TableText("CPKSeekError"), path_, header.tableOffset);
        Close();
        return false;
    }
    return LoadTable(header, fileSize);
}

bool CpkArchive::LoadTable(const CpkHeader& header, uint64_t fileSize) {
    // Checked before anything is allocated: a damaged capacity must not ask for
    // more memory than the file could hold.
    if (uint64_t{header.tableOffset} + header.TableBytes() > fileSize) {
        platform::SetLastError(0);
        ReportError("CE_CANNOT_READ_DISC_FILE");
        return Refuse("ReadCPKTableFailed");
    }
    std::vector<unsigned char> tableBytes(header.TableBytes());
    if (!ReadExact(file_, tableBytes.data(), tableBytes.size(), header.tableOffset)) {
        return Refuse("ReadCPKTableFailed");
    }
    if (!table_.Load(header, tableBytes, fileSize).empty()) {
        platform::SetLastError(0);
        return Refuse("ReadCPKTableFailed");
    }
    writer_.Attach(file_, header, std::move(tableBytes));
    return true;
}

bool CpkArchive::Create(const std::string& path) {
    Close();
    if (FileExists(path)) return Open(path);
    path_ = path;
    access_ = Access::kReadWrite;
    file_ = platform::File::Open(path, platform::File::Mode::kCreate,
                                 platform::File::Sharing::kExclusive);
    if (!file_.IsOpen()) return Refuse("OpenFileFailed");
    const CpkHeader header = CpkHeader::Empty();
    std::vector<unsigned char> table(header.TableBytes());
    // Nothing is on disk yet: the table goes first, the header with the magic last.
    writer_.Attach(file_, CpkHeader(), {});
    if (!writer_.Commit(header, table)) return Refuse("OpenFileFailed");
    return LoadTable(header, FileSize());
}

bool CpkArchive::Close() {
    group_ = GroupState();
    writer_.Detach();
    file_.Close();
    table_.Clear();
    path_.clear();
    return true;
}

bool CpkArchive::ReadName(uint32_t key, std::string& name) {
    if (key == 0) return false;
    const int slot = Find(key);
    if (slot < 0) return false;
    const CpkEntry& entry = Entry(slot);
    std::vector<char> trailer(std::min(entry.trailerSize, kMaxTrailerRead));
    if (!ReadExact(file_, trailer.data(), trailer.size(),
                   uint64_t{entry.offset} + entry.storedSize)) {
        return false;
    }
    const auto end = std::find(trailer.begin(), trailer.end(), '\0');
    if (end == trailer.end()) {
        platform::SetLastError(0);
        ReportError(TableText("ReadCPKTableFailed"), path_);
        return false;
    }
    name.assign(trailer.begin(), end);
    return true;
}

bool CpkArchive::FullPath(uint32_t key, std::string& path) {
    if (key == 0) {
        path.clear();
        return true;
    }
    std::string assembled;
    if (!ReadName(key, assembled)) return false;
    int slot = Find(key);
    if (slot < 0) return false;
    // The length limit also ends a parent chain that loops.
    for (uint32_t parent = Entry(slot).parentKey; parent != 0; parent = Entry(slot).parentKey) {
        std::string name;
        if (!ReadName(parent, name)) return false;
        assembled = name + "\\" + assembled;
        if (assembled.size() > kMaxPathLength) {
            ReportError(TableText("TooLongFileName"), assembled);
            return false;
        }
        slot = Find(parent);
        if (slot < 0) return false;
    }
    path = std::move(assembled);
    return true;
}

std::unique_ptr<CpkItem> CpkArchive::OpenItem(int slot, uint32_t offset, bool raw) {
    if (!IsOpen() || slot < 0 || slot >= EntryCount()) return nullptr;
    const CpkEntry entry = Entry(slot);
    if (offset >= entry.BlockSize()) return nullptr;
    uint64_t length = entry.BlockSize() - offset;
    if (entry.method == CpkEntry::kStored && (entry.flags & CpkEntry::kLarge) != 0 &&
        length >= kLargeWindow) {
        length = kLargeWindow;
    }
    platform::MappedView view =
        platform::MappedView::Map(file_, uint64_t{entry.offset} + offset, length);
    if (!view.IsMapped()) return nullptr;
    std::string path;
    FullPath(entry.key, path);
    std::unique_ptr<CpkItem> item(new (std::nothrow)
                                      CpkItem(std::move(path), slot, entry, std::move(view)));
    if (!item) {
        ReportError(TableText("NotEnoughMemoryForCreateFP"), path_);
        return nullptr;
    }
    if (!item->Compressed() || item->Size() == 0 || raw) return item;

    const uint32_t input = offset < entry.storedSize ? entry.storedSize - offset : 0;
    std::unique_ptr<unsigned char[]> content;
    if (PlausibleUnpackedSize(item->Size(), input)) {
        content.reset(new (std::nothrow) unsigned char[item->Size()]);
        if (!content) return nullptr;
        LzoRequest request;
        request.method = entry.method;
        request.input = item->Data();
        request.inputLength = input;
        request.output = content.get();
        request.outputLength = item->Size();
        LzoRun(request);
        // Fewer bytes than the entry promises would leave the rest undefined.
        if (request.ok != 0 && request.outputLength == item->Size()) {
            item->SetContent(std::move(content));
            return item;
        }
    }
    platform::SetLastError(0);
    ReportError(TableText("DecompressFailed"));
    return nullptr;
}

}  // namespace zarn
