/*
 * Swaps a freshly loaded text table into the global textTable pointer and puts the previous
 * pointer back on destruction, so nested instances unwind in reverse order.
 */
#include "text_table_fixture.h"

#include "store/text_table.h"

namespace zarn::test {

ScopedTextTable::ScopedTextTable() : previous_(textTable) {
    table_.Load(AssetPath());
    textTable = &table_;
}

ScopedTextTable::~ScopedTextTable() {
    textTable = previous_;
}

std::string ScopedTextTable::AssetPath() {
    return ZARN_ASSETS_DIR "/launcher_table.xml";
}

}  // namespace zarn::test
