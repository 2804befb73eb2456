#pragma once

#include <span>

#include "platform/prompter.h"
#include "util/format_text.h"

namespace zarn {

// Tells the person about an unexpected failure and asks "Continue?": the formatted
// message, the system error the calling thread had when the report began (when not
// 0), and the question, at most 1,023 bytes in all, in a Yes/No box captioned
// " Message:". No ends the process at once with code 0; Yes returns.
// Any thread may report; only the caller waits.
platform::Answer ReportErrorWith(const char* format, std::span<const FormatArg> args);

template <typename... Args>
platform::Answer ReportError(const char* format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg("")};
    return ReportErrorWith(format, std::span(list, sizeof...(Args)));
}

}  // namespace zarn
