#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zarn {

// The 124-byte archive header, decoded. Fields nobody reads are kept so the header
// goes back to disk exactly as it came. Plain value.
struct CpkHeader {
    static constexpr size_t kSize = 124;
    static constexpr uint32_t kMagic = 0x1A545352;  // "RST\x1A"
    static constexpr uint32_t kCapacityStep = 5000;

    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t tableOffset = 0;
    uint32_t field0C = 0;
    uint32_t liveCount = 0;
    uint32_t reserved14 = 0;
    uint32_t field18 = 0;
    uint32_t entryCount = 0;
    uint32_t capacity = 0;
    uint32_t freeCount = 0;
    uint32_t endOffset = 0;
    std::array<unsigned char, 80> reserved2C{};

    // The header of a new, empty archive.
    static CpkHeader Empty();
    uint64_t TableBytes() const { return uint64_t{capacity} * 28; }

    static CpkHeader Decode(const unsigned char* bytes);
    void Encode(unsigned char* bytes) const;
};

}  // namespace zarn
