#pragma once

#include <string>

#include "store/var_container.h"

namespace zarn {

// The text table cpktool's reports are worded from: the file given with --table, else
// the installation's launcher/launcher_table.xml, else the copy beside the program.
// Without any of them, the reports of the archive code are worded as their key names
// with their arguments. Installed as the global table for the life of the object.
class ToolTextTable {
  public:
    explicit ToolTextTable(const std::string& tablePath);
    ~ToolTextTable();
    ToolTextTable(const ToolTextTable&) = delete;
    ToolTextTable& operator=(const ToolTextTable&) = delete;

  private:
    VarContainer table_;
};

}  // namespace zarn
