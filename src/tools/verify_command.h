#pragma once

#include "tools/command.h"

namespace zarn {

// check every rule of the format
class VerifyCommand : public Command {
  public:
    const char* Name() const override { return "verify"; }
    const char* Summary() const override { return "check every rule of the format"; }
    const char* Help() const override;
    int Run(const std::vector<std::string>& arguments) override;
};

}  // namespace zarn
