#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cpk/cpk_entry.h"
#include "platform/mapped_view.h"

namespace zarn {

// A file item opened for reading by CpkArchive::OpenItem: a read-only view of the
// item's stored bytes (from the requested offset to the end of its trailer, or one
// 8 MiB window of a large stored item) and, for a decompressed item, a buffer that
// holds the whole content. Closing is destruction. The item keeps a copy of its entry
// and its own view, so it stays valid while the archive changes, but it must be
// destroyed before the archive's file is closed. One thread at a time.
class CpkItem {
  public:
    CpkItem(std::string path, int slot, const CpkEntry& entry, platform::MappedView view);
    CpkItem(const CpkItem&) = delete;
    CpkItem& operator=(const CpkItem&) = delete;

    // Takes the decompressed content.
    void SetContent(std::unique_ptr<unsigned char[]> content) { content_ = std::move(content); }

    const std::string& Path() const { return path_; }
    int Slot() const { return slot_; }
    const CpkEntry& Entry() const { return entry_; }
    // The stored bytes at the requested offset.
    const unsigned char* Data() const { return view_.Data(); }
    // Bytes from Data() to the end of the view.
    uint32_t Available() const { return static_cast<uint32_t>(view_.Size()); }
    // What a consumer reads: the decompressed content, or Data() itself.
    const unsigned char* Buffer() const { return content_ ? content_.get() : Data(); }
    // The item's unpacked size.
    uint32_t Size() const { return entry_.unpackedSize; }
    bool Compressed() const { return entry_.method != CpkEntry::kStored; }

  private:
    std::string path_;
    int slot_;
    CpkEntry entry_;
    platform::MappedView view_;
    std::unique_ptr<unsigned char[]> content_;
};

}  // namespace zarn
