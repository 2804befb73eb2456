#include "util/report_error.h"

#include <cstring>
#include <string>

#include "platform/last_error.h"
#include "platform/program.h"

namespace zarn {
namespace {

constexpr size_t kMaxTextBytes = 1023;  // the box's 1,024-unit buffer with its terminator

// Returns the system's description of an errno value for the report.
std::string SystemText(int code) {
    char buffer[256];
    return ::strerror_r(code, buffer, sizeof buffer);
}

}  // namespace

// Builds the warning text and shows it through the active prompter; answering No ends the process.
platform::Answer ReportErrorWith(const char* format, std::span<const FormatArg> args) {
    const int code = platform::LastError();  // before anything here can change it
    std::string text = FormatText(format != nullptr ? format : "", args);
    CutUtf8(text, kMaxTextBytes);
    // Each addition is cut again, so the text stays within 1,023 bytes at every step.
    if (code != 0) {
        text = Format("%s\r\nSystemCode:%lu Info:%s", text, static_cast<uint32_t>(code),
                      SystemText(code));
        CutUtf8(text, kMaxTextBytes);
    }
    text += "\r\nContinue?";
    CutUtf8(text, kMaxTextBytes);
    const platform::Answer answer = platform::ActivePrompter().Ask(
        text, " Message:", platform::Buttons::kYesNo, platform::Icon::kWarning);
    // Exits with code 0 directly, so a No never returns to the caller.
    if (answer == platform::Answer::kNo) platform::ExitNow(0);
    return answer;
}

}  // namespace zarn
