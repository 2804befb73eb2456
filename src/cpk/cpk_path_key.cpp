/*
 * Hashes a path into its entry key, folding ASCII case first. The first four bytes preload the
 * register most significant first and are inverted. Each later byte is shifted in and reduced
 * through a 256-entry table, and the result is inverted back.
 */
#include "cpk/cpk_path_key.h"

#include <array>

namespace zarn {
namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        // Each table entry is byte i in the top byte after eight shift-and-reduce steps.
        uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 0x80000000u) != 0 ? (value << 1) ^ 0x04C11DB7u : value << 1;
        }
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

uint32_t LowerByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') ? byte + ('a' - 'A') : byte;
}

}  // namespace

uint32_t CpkPathKey(std::string_view path) {
    uint32_t r = 0;
    for (size_t i = 0; i < 4; ++i) {
        r = (r << 8) | (i < path.size() ? LowerByte(path[i]) : 0);
    }
    // For paths of at most four bytes the two inversions cancel, so "ab" yields 0x61620000.
    r = ~r;
    for (size_t i = 4; i < path.size(); ++i) {
        r = ((r << 8) | LowerByte(path[i])) ^ kTable[r >> 24];
    }
    return ~r;
}

}  // namespace zarn
