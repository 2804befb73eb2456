/*
 * Parses the command line, prints the usage on an error or on --help, and otherwise hands the
 * options to the update command.
 */
#include <cstdio>
#include <string>

#include "console/update_command.h"
#include "console/update_options.h"

int main(int argc, char** argv) {
    zarn::UpdateOptions options;
    std::string error;
    if (!zarn::ParseUpdateOptions(argc, argv, options, error)) {
        // The reason comes first, then the usage text.
        std::fprintf(stderr, "zarn-update: %s\n%s", error.c_str(), zarn::UsageText().c_str());
        return zarn::kExitUsage;
    }
    if (options.help) {
        std::fputs(zarn::UsageText().c_str(), stdout);
        return 0;
    }
    return zarn::RunUpdateCommand(options);
}
