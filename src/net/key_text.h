#pragma once

#include <string>

namespace zarn {

// The text table's text for `key`, empty when there is none. Thread-safe.
std::string KeyText(const char* key);

}  // namespace zarn
