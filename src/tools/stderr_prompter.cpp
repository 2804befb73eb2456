/*
 * Implements a prompter that writes each report to stderr under a lock and answers according to
 * the button set, without waiting for input.
 */
#include "tools/stderr_prompter.h"

#include <cstdio>
#include <string>

namespace zarn {
namespace {

// The report as one line per line of text, without the question nobody answers.
std::string Printable(std::string text) {
    // Strips a trailing "\r\nContinue?", then every carriage return, then trailing newlines; e.g.
    // "Bad file\r\nContinue?" prints as "Bad file".
    const std::string question = "\r\nContinue?";
    if (text.size() >= question.size() &&
        text.compare(text.size() - question.size(), question.size(), question) == 0) {
        text.resize(text.size() - question.size());
    }
    std::string lines;
    for (const char c : text) {
        if (c != '\r') lines.push_back(c);
    }
    while (!lines.empty() && lines.back() == '\n') lines.pop_back();
    return lines;
}

}  // namespace

platform::Answer StderrPrompter::Ask(const std::string& text, const std::string& /*caption*/,
                                     platform::Buttons buttons, platform::Icon /*icon*/) {
    std::lock_guard lock(mutex_);
    std::fprintf(stderr, "cpktool: %s\n", Printable(text).c_str());
    // Each button set has one fixed answer; any value outside the listed cases falls through to
    // Cancel.
    switch (buttons) {
        case platform::Buttons::kYesNo:
            return platform::Answer::kYes;
        case platform::Buttons::kRetryCancel:
            return platform::Answer::kCancel;
        case platform::Buttons::kAbortRetryIgnore:
            return platform::Answer::kAbort;
        case platform::Buttons::kOk:
            return platform::Answer::kOk;
    }
    return platform::Answer::kCancel;
}

}  // namespace zarn
