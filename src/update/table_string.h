#pragma once

#include <string>

#include "store/text_table.h"

namespace zarn {

// The text for a key as a string for a box: empty when the table has none.
inline std::string TableString(const char* key) {
    const char* text = TableText(key);
    return text != nullptr ? text : "";
}

}  // namespace zarn
