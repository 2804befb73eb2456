/*
 * Checks ParseUpdateOptions on argument lists placed after a program name. The install directory
 * defaults to the program's directory and is made absolute and normalized, ending in exactly one
 * slash. --timeout defaults to 60 seconds, and everything after "--" goes to the game unparsed.
 * Unknown options, positional words, missing or empty values, and timeouts that are negative or
 * not plain numbers are refused with a message.
 */
#include "console/update_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/program.h"

namespace zarn {
namespace {

bool Parse(std::vector<const char*> arguments, UpdateOptions& options, std::string& error) {
    arguments.insert(arguments.begin(), "zarn-update");
    // The vector serves as argv without a terminating null; argc comes from its size.
    return ParseUpdateOptions(static_cast<int>(arguments.size()), arguments.data(), options, error);
}

TEST(UpdateOptionsTest, ReadsEveryOption) {
    const std::string cwd = std::filesystem::current_path().string() + "/";
    struct Case {
        std::vector<const char*> arguments;
        std::string directory;
        bool startGame, unattended, verbose, help;
        uint64_t giveUpSeconds;
        std::vector<std::string> gameArguments;
    };
    // A relative directory is resolved against the working directory, so "games/../zarn" becomes
    // the current path plus "zarn/". After "--", "--dir" is just a game argument.
    const Case cases[] = {
        {{}, platform::ProgramDirectory(), false, false, false, false, 60, {}},
        {{"--dir", "/opt/game"}, "/opt/game/", false, false, false, false, 60, {}},
        {{"--dir=/opt/game/", "--yes", "--verbose", "--timeout", "0"},
         "/opt/game/",
         false,
         true,
         true,
         false,
         0,
         {}},
        // clang-format off
        {{"--dir", "games/../zarn", "-y", "-v", "--start-game"}, cwd + "zarn/", true, true, true,
         false, 60, {}},
        {{"--start-game", "--dir", "/g", "--timeout", "5", "--", "-windowed", "--dir", "x y"}, "/g/",
         true, false, false, false, 5, {"-windowed", "--dir", "x y"}},
        // clang-format on
        {{"-h"}, platform::ProgramDirectory(), false, false, false, true, 60, {}},
    };
    for (const Case& c : cases) {
        UpdateOptions options;
        std::string error;
        ASSERT_TRUE(Parse(c.arguments, options, error)) << error;
        EXPECT_EQ(options.installDirectory, c.directory);
        EXPECT_EQ(options.startGame, c.startGame);
        EXPECT_EQ(options.unattended, c.unattended);
        EXPECT_EQ(options.verbose, c.verbose);
        EXPECT_EQ(options.help, c.help);
        EXPECT_EQ(options.giveUpSeconds, c.giveUpSeconds);
        EXPECT_EQ(options.gameArguments, c.gameArguments);
    }
}

TEST(UpdateOptionsTest, RefusesUnknownOptionsAndMissingValues) {
    const std::vector<const char*> bad[] = {{"--dir"},           {"--dir", ""},      {"--dir="},
                                            {"--force"},         {"/opt/game"},      {"--timeout"},
                                            {"--timeout", "-1"}, {"--timeout", "5s"}};
    for (const std::vector<const char*>& arguments : bad) {
        UpdateOptions options;
        std::string error;
        // The first argument names the failing case.
        EXPECT_FALSE(Parse(arguments, options, error)) << arguments[0];
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace zarn
