/*
 * Looks up a text-table entry, returning an empty string when none exists.
 */
#include "net/key_text.h"

#include "store/text_table.h"

namespace zarn {

std::string KeyText(const char* key) {
    const char* text = TableText(key);
    return text != nullptr ? text : "";
}

}  // namespace zarn
