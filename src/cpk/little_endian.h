/*
 * Byte-order helpers for the archive code. Each assembles or splits a value one byte at a time,
 * lowest byte first, so the result is the same on any host byte order.
 */
#pragma once

#include <cstdint>

namespace zarn {

// Byte-wise little-endian access: archive fields sit at any alignment.
inline uint32_t LoadLe32(const unsigned char* p) {
    // The bytes 78 56 34 12 load as 0x12345678.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint16_t LoadLe16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline void StoreLe32(unsigned char* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}
inline void StoreLe16(unsigned char* p, uint16_t value) {
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
}

}  // namespace zarn
