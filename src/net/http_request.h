#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zarn {

// The longest request the exchange sends.
constexpr size_t kRequestLimit = 2047;

// Composes the GET request for `path` on `host`: a "Range: bytes=<start>-" line
// when `start` is above 0, a "Cache-Control: no-cache" line when `allowCache`
// is 0. False (and `request` empty) when the request would not fit
// kRequestLimit bytes. Thread-safe.
bool BuildRequest(const std::string& path, const std::string& host, int64_t start, int allowCache,
                  std::string& request);

}  // namespace zarn
