/*
 * Builds, reads and writes the fixed 124-byte archive header. Decode and Encode walk the same
 * eleven 32-bit fields in the same order at 4-byte steps from offset 0, then copy the 80 reserved
 * bytes at 0x2C (11 × 4 = 44), so a decoded header encodes back byte for byte. Empty gives the
 * header of an archive with no entries.
 */
#include "cpk/cpk_header.h"

#include <algorithm>

#include "cpk/little_endian.h"

namespace zarn {

CpkHeader CpkHeader::Empty() {
    CpkHeader header;
    header.magic = kMagic;
    header.version = 1;
    header.tableOffset = kSize;
    header.field0C = kSize;
    header.field18 = kSize;
    header.capacity = kCapacityStep;
    // The table starts right after the header and holds one capacity step, so the end is 124 +
    // 5000 × 28 = 140124.
    header.endOffset = static_cast<uint32_t>(kSize + header.TableBytes());
    return header;
}

CpkHeader CpkHeader::Decode(const unsigned char* bytes) {
    CpkHeader header;
    uint32_t* fields[] = {&header.magic,     &header.version,    &header.tableOffset,
                          &header.field0C,   &header.liveCount,  &header.reserved14,
                          &header.field18,   &header.entryCount, &header.capacity,
                          &header.freeCount, &header.endOffset};
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = LoadLe32(bytes + 4 * i);
    std::copy_n(bytes + 0x2C, header.reserved2C.size(), header.reserved2C.begin());
    return header;
}

void CpkHeader::Encode(unsigned char* bytes) const {
    const uint32_t fields[] = {magic,   version,    tableOffset, field0C,   liveCount, reserved14,
                               field18, entryCount, capacity,    freeCount, endOffset};
    for (size_t i = 0; i < std::size(fields); ++i) StoreLe32(bytes + 4 * i, fields[i]);
    std::copy(reserved2C.begin(), reserved2C.end(), bytes + 0x2C);
}

}  // namespace zarn
