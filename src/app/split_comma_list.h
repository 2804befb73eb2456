#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarn {

// Splits at commas into trimmed entries. Runs of commas produce no entries;
// a stretch of blanks between two commas gives an empty entry. Thread-safe.
std::vector<std::string> SplitCommaList(std::string_view text);

}  // namespace zarn
