#pragma once

#include "tools/command.h"

namespace zarn {

// list the entries of an archive
class ListCommand : public Command {
  public:
    const char* Name() const override { return "list"; }
    const char* Summary() const override { return "list the entries of an archive"; }
    const char* Help() const override;
    int Run(const std::vector<std::string>& arguments) override;
};

}  // namespace zarn
