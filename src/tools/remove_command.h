#pragma once

#include "tools/command.h"

namespace zarn {

// delete an entry (a directory with its subtree)
class RemoveCommand : public Command {
  public:
    const char* Name() const override { return "rm"; }
    const char* Summary() const override {
        return "delete an entry (a directory with its subtree)";
    }
    const char* Help() const override;
    int Run(const std::vector<std::string>& arguments) override;
};

}  // namespace zarn
