#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zarn {

// What the exchange reads out of a response header. Every function is
// thread-safe and looks at the header case-insensitively where it matches names.

constexpr size_t kHeaderLimit = 2047;   // the longest header kept
constexpr size_t kHeaderCutOff = 1024;  // a header this long counts as complete

// The three digits after "HTTP/1.x "; 0 when they are not three digits.
int StatusCode(std::string_view header);

// The complete size: the number after the "/" of a "content-range: bytes" line
// (0 without a "/"), else the number of a "content-length" line, else -1.
// Numbers too large for 64 bits give the largest 64-bit value.
int64_t ParseTotal(std::string_view header);

// The first position of a "content-range: bytes" line; -1 without one.
int64_t RangeStart(std::string_view header);

// The target of a "location:" line, lower-cased, starting two characters after
// the colon; false without such a line.
bool ParseLocation(std::string_view header, std::string& target);

// True when the header ends with its empty line.
bool HeaderComplete(std::string_view header);

}  // namespace zarn
