#pragma once

#include "tools/command.h"

namespace zarn {

// extract items of an archive into a directory
class ExtractCommand : public Command {
  public:
    const char* Name() const override { return "extract"; }
    const char* Summary() const override { return "extract items of an archive into a directory"; }
    const char* Help() const override;
    int Run(const std::vector<std::string>& arguments) override;
};

}  // namespace zarn
