#pragma once

#include <string>

#include "store/var_container.h"

namespace zarn::test {

// The installation's text table (assets/launcher_table.xml) installed as the
// global text table for the life of the object.
class ScopedTextTable {
  public:
    ScopedTextTable();
    ~ScopedTextTable();
    ScopedTextTable(const ScopedTextTable&) = delete;
    ScopedTextTable& operator=(const ScopedTextTable&) = delete;

    static std::string AssetPath();

  private:
    VarContainer table_;
    VarContainer* previous_;
};

}  // namespace zarn::test
