/*
 * Converts one 28-byte table entry to and from little-endian bytes at fixed offsets. Decode and
 * Encode share the same layout, so a decoded entry encodes back to the same bytes.
 */
#include "cpk/cpk_entry.h"

#include "cpk/little_endian.h"

namespace zarn {

CpkEntry CpkEntry::Decode(const unsigned char* bytes) {
    CpkEntry entry;
    entry.key = LoadLe32(bytes);
    // flags and method are 16-bit fields packed between the 32-bit key and parentKey.
    entry.flags = LoadLe16(bytes + 4);
    entry.method = LoadLe16(bytes + 6);
    entry.parentKey = LoadLe32(bytes + 8);
    entry.offset = LoadLe32(bytes + 12);
    entry.storedSize = LoadLe32(bytes + 16);
    entry.unpackedSize = LoadLe32(bytes + 20);
    entry.trailerSize = LoadLe32(bytes + 24);
    return entry;
}

void CpkEntry::Encode(unsigned char* bytes) const {
    StoreLe32(bytes, key);
    StoreLe16(bytes + 4, flags);
    StoreLe16(bytes + 6, method);
    StoreLe32(bytes + 8, parentKey);
    StoreLe32(bytes + 12, offset);
    StoreLe32(bytes + 16, storedSize);
    StoreLe32(bytes + 20, unpackedSize);
    StoreLe32(bytes + 24, trailerSize);
}

}  // namespace zarn
