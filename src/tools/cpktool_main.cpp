// cpktool: the publishers' tool for CPK archives.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/prompter.h"
#include "tools/add_command.h"
#include "tools/create_command.h"
#include "tools/extract_command.h"
#include "tools/info_command.h"
#include "tools/list_command.h"
#include "tools/mkpatch_command.h"
#include "tools/remove_command.h"
#include "tools/stderr_prompter.h"
#include "tools/tool_text_table.h"
#include "tools/verify_command.h"

namespace {

// The order here is the order PrintUsage lists the commands in.
std::vector<std::unique_ptr<zarn::Command>> AllCommands() {
    std::vector<std::unique_ptr<zarn::Command>> commands;
    commands.push_back(std::make_unique<zarn::CreateCommand>());
    commands.push_back(std::make_unique<zarn::InfoCommand>());
    commands.push_back(std::make_unique<zarn::ListCommand>());
    commands.push_back(std::make_unique<zarn::AddCommand>());
    commands.push_back(std::make_unique<zarn::ExtractCommand>());
    commands.push_back(std::make_unique<zarn::RemoveCommand>());
    commands.push_back(std::make_unique<zarn::VerifyCommand>());
    commands.push_back(std::make_unique<zarn::MakePatchCommand>());
    return commands;
}

void PrintUsage(const std::vector<std::unique_ptr<zarn::Command>>& commands) {
    std::printf(
        "usage: cpktool [--table TEXT_TABLE.xml] COMMAND [ARGUMENTS]\n"
        "       cpktool COMMAND --help\n\ncommands:\n");
    for (const auto& command : commands) {
        // Names are left-aligned in eight columns so the summaries line up.
        std::printf("  %-8s %s\n", command->Name(), command->Summary());
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string tablePath;
    // --table is recognised only as the very first argument, and it is removed before the command
    // name is looked at.
    if (arguments.size() >= 2 && arguments[0] == "--table") {
        tablePath = arguments[1];
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    const auto commands = AllCommands();
    if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h") {
        PrintUsage(commands);
        // With no arguments the usage is printed with status 1; an explicit --help or -h gives
        // status 0.
        return arguments.empty() ? 1 : 0;
    }
    for (const auto& command : commands) {
        if (arguments[0] != command->Name()) continue;
        const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
        // --help or -h anywhere after the command name prints that command's help and runs
        // nothing, even where it stands as an option's value.
        for (const std::string& argument : rest) {
            if (argument == "--help" || argument == "-h") {
                std::printf("%s", command->Help());
                return 0;
            }
        }
        // StderrPrompter is installed before the text table is built and stays until the command
        // returns, so any question asked meanwhile goes to it; destruction runs in reverse,
        // dropping the table before the previous prompter comes back.
        zarn::StderrPrompter prompter;
        zarn::platform::ScopedPrompter scoped(prompter);
        zarn::ToolTextTable table(tablePath);
        return command->Run(rest);
    }
    std::fprintf(stderr, "cpktool: unknown command '%s' (see cpktool --help)\n",
                 arguments[0].c_str());
    return 1;
}
