#pragma once

#include "tools/command.h"

namespace zarn {

// print the header fields of an archive
class InfoCommand : public Command {
  public:
    const char* Name() const override { return "info"; }
    const char* Summary() const override { return "print the header fields of an archive"; }
    const char* Help() const override;
    int Run(const std::vector<std::string>& arguments) override;
};

}  // namespace zarn
