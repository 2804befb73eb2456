/*
 * Holds the global text-table pointer and a lookup that gives nullptr while no table is installed.
 */
#include "store/text_table.h"

namespace zarn {

VarContainer* textTable = nullptr;
int tableLoaded = 0;

const char* TableText(const char* key) {
    return textTable != nullptr ? textTable->GetText(key) : nullptr;
}

}  // namespace zarn
