#pragma once

#include "store/var_container.h"

namespace zarn {

// The installation's table of user-visible texts, loaded once at start-up by the
// launcher application (or a front end) and never changed afterwards; it lives
// until the process ends. Lookups are thread-safe.
extern VarContainer* textTable;
extern int tableLoaded;

// The text for `key`: nullptr when there is no table, or (after the table's
// missing-key report) when the key is absent.
const char* TableText(const char* key);

}  // namespace zarn
