/*
 * Declares the create subcommand, whose name, summary and help text the shared Command interface
 * exposes to the tool.
 */
#pragma once

#include "tools/command.h"

namespace zarn {

// create an empty archive
class CreateCommand : public Command {
  public:
    const char* Name() const override { return "create"; }
    const char* Summary() const override { return "create an empty archive"; }
    const char* Help() const override;
    int Run(const std::vector<std::string>& arguments) override;
};

}  // namespace zarn
