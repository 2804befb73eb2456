/*
 * Shared failure reporter: prints one stderr line and gives status 1 for Run to return.
 */
#include "tools/command.h"

#include <cstdio>

namespace zarn {

int CommandFailed(const char* command, const std::string& why) {
    std::fprintf(stderr, "cpktool %s: %s\n", command, why.c_str());
    return 1;
}

}  // namespace zarn
