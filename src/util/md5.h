#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zarn {

using Md5Digest = std::array<unsigned char, 16>;

constexpr uint64_t kMd5DefaultViewSize = 134217728;  // 128 MiB

// MD5 (RFC 1321) of a whole file, read through read-only mapped views of at most
// `viewSize` bytes (rounded down to the mapping granularity, at least one unit), so
// files of many gigabytes need bounded address space. False when the file cannot be
// opened or a view cannot be mapped; reports nothing. Every call keeps its own digest
// state: thread-safe.
bool Md5File(const std::string& path, Md5Digest& digest, uint64_t viewSize = kMd5DefaultViewSize);

// MD5 of `length` bytes at `data`. Thread-safe.
void Md5Buffer(const void* data, size_t length, Md5Digest& digest);

// The digest as 32 lower-case hexadecimal characters in digest order.
std::string Md5Hex(const Md5Digest& digest);

}  // namespace zarn
