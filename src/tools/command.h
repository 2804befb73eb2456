#pragma once

#include <string>
#include <vector>

namespace zarn {

// One cpktool command. Run gets the arguments after the command's name and returns
// the exit status; on failure it has printed one line saying why to stderr.
class Command {
  public:
    virtual ~Command() = default;
    virtual const char* Name() const = 0;
    virtual const char* Summary() const = 0;
    // Usage line and option descriptions, for --help.
    virtual const char* Help() const = 0;
    virtual int Run(const std::vector<std::string>& arguments) = 0;
};

}  // namespace zarn

namespace zarn {

// Prints "cpktool COMMAND: WHY" to stderr and gives exit status 1.
int CommandFailed(const char* command, const std::string& why);

}  // namespace zarn
