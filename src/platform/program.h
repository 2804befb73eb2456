#pragma once

#include <string>

namespace zarn::platform {

// Facts about the running program. Thread-safe.

// Full path of the running program file.
std::string ProgramPath();
// Its directory, with a trailing '/'.
std::string ProgramDirectory();
// The arguments after the program name joined with single blanks.
std::string ArgumentText(int argc, const char* const* argv);
// Makes `directory` the working directory; false with the last error kept.
bool ChangeDirectory(const std::string& directory);

// Ends the process at once with `code`: no destructors, no atexit handlers.
[[noreturn]] void ExitNow(int code);

}  // namespace zarn::platform
