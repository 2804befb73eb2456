/*
 * Turns argv into UpdateOptions in one left-to-right pass. Flags set booleans, and --dir and
 * --timeout take the next argument; --dir= carries its value inline. Everything after "--" becomes
 * game arguments. The directory is resolved to an absolute path with a trailing slash only after
 * the loop, so the last --dir given wins and the program's own directory applies when none is
 * given.
 */
#include "console/update_options.h"

#include <charconv>
#include <filesystem>
#include <string_view>

#include "platform/program.h"

namespace zarn {
namespace {

// Relative paths of the run are the installation's, so the directory is made
// absolute before the program changes into it.
std::string AsInstallDirectory(const std::string& path) {
    // A failure of absolute is ignored; an empty result falls back to the path as given.
    std::error_code ignored;
    std::string absolute = std::filesystem::absolute(path, ignored).lexically_normal().string();
    if (absolute.empty()) absolute = path;
    // The trailing slash lets callers append names directly, as in installDirectory +
    // "zarn-launcher".
    if (!absolute.ends_with('/')) absolute += '/';
    return absolute;
}

bool ReadSeconds(std::string_view text, uint64_t& seconds) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Rejects signs, trailing text and overflow: "90" gives 90, while "90s" and "-1" fail. The
    // limit of 1e9 keeps seconds * 1000 well inside 64 bits.
    return error == std::errc() && end == text.data() + text.size() && seconds <= 1'000'000'000;
}

bool TakeFlag(std::string_view argument, UpdateOptions& options) {
    // Each assignment yields true, so a recognised flag makes TakeFlag return true.
    if (argument == "--start-game") return options.startGame = true;
    if (argument == "--yes" || argument == "-y") return options.unattended = true;
    if (argument == "--verbose" || argument == "-v") return options.verbose = true;
    if (argument == "--help" || argument == "-h") return options.help = true;
    return false;
}

}  // namespace

bool ParseUpdateOptions(int argc, const char* const* argv, UpdateOptions& options,
                        std::string& error) {
    // Reset first, so the defaults hold even when `options` was filled before.
    options = {};
    std::string directory = platform::ProgramDirectory();
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            // Everything after "--" is passed on unparsed, even text that looks like an option.
            options.gameArguments.assign(argv + i + 1, argv + argc);
            break;
        }
        if (TakeFlag(argument, options)) continue;
        if (argument == "--dir" || argument == "--timeout") {
            // An empty next argument counts as missing, so --dir "" fails instead of naming the
            // current directory.
            if (i + 1 == argc || std::string_view(argv[i + 1]).empty()) {
                error = std::string(argument) + " needs a value";
                return false;
            }
            if (argument == "--dir") {
                directory = argv[++i];
            } else if (!ReadSeconds(argv[++i], options.giveUpSeconds)) {
                error = "--timeout needs a number of seconds";
                return false;
            }
        } else if (argument.starts_with("--dir=") && argument.size() > 6) {
            directory = argument.substr(6);
        } else {
            error = "unknown option '" + std::string(argument) + "'";
            return false;
        }
    }
    options.installDirectory = AsInstallDirectory(directory);
    return true;
}

std::string UsageText() {
    return "Usage: zarn-update [--dir INSTALL_DIR] [--start-game] [--yes] [--verbose] "
           "[--timeout SECONDS] [-- GAME_ARGUMENTS...]\n"
           "Brings a game installation and its launcher up to date from the update server.\n"
           "\n"
           "  --dir INSTALL_DIR  the installation (default: the directory of this program)\n"
           "  --start-game       start the game once it is up to date\n"
           "  -y, --yes          answer Retry or Yes to every question, for unattended use\n"
           "  -v, --verbose      show the HTTP exchange of every download\n"
           "  --timeout SECONDS  give up when the server cannot be reached for that long\n"
           "                     (default 60; 0: keep trying until interrupted)\n"
           "  -h, --help         show this text\n"
           "  -- ARGUMENTS       passed to the game by --start-game\n"
           "\n"
           "Exit status: 0 up to date, 1 update failed, 2 bad arguments, 130 interrupted.\n";
}

}  // namespace zarn
