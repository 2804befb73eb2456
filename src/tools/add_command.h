#pragma once

#include "tools/command.h"

namespace zarn {

// add files or directory trees to an archive
class AddCommand : public Command {
  public:
    const char* Name() const override { return "add"; }
    const char* Summary() const override { return "add files or directory trees to an archive"; }
    const char* Help() const override;
    int Run(const std::vector<std::string>& arguments) override;
};

}  // namespace zarn
