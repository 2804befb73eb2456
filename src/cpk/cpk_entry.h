#pragma once

#include <cstddef>
#include <cstdint>

namespace zarn {

// One 28-byte slot of an archive's entry table, decoded. Plain value; thread-safe
// as any value.
struct CpkEntry {
    static constexpr size_t kSize = 28;
    static constexpr uint16_t kUsed = 0x0001;
    static constexpr uint16_t kDirectory = 0x0002;
    static constexpr uint16_t kLarge = 0x0004;  // stored item read in 8 MiB windows
    static constexpr uint16_t kFree = 0x0010;
    static constexpr uint16_t kStored = 1;
    static constexpr uint16_t kLzo = 2;

    uint32_t key = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t parentKey = 0;
    uint32_t offset = 0;
    uint32_t storedSize = 0;
    uint32_t unpackedSize = 0;
    uint32_t trailerSize = 0;

    bool IsUsed() const { return (flags & kUsed) != 0; }
    bool IsFree() const { return (flags & kFree) != 0; }
    bool IsLive() const { return IsUsed() && !IsFree(); }
    bool IsDirectory() const { return (flags & kDirectory) != 0; }
    // Bytes of the block: data and trailer, or the free region.
    uint64_t BlockSize() const { return uint64_t{storedSize} + trailerSize; }

    // Little-endian, field by field.
    static CpkEntry Decode(const unsigned char* bytes);
    void Encode(unsigned char* bytes) const;
};

}  // namespace zarn
