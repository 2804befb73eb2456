/*
 * Answers prompts for the console front end: interactively through the terminal after ending the
 * window's current line, or unattended by picking a fixed answer for each button set and printing
 * the question with it. Unattended, a Retry of the same caption and text as the previous Retry
 * first pauses for repeatedRetryPauseMs; the mutex guards that remembered question.
 */
#include "console/console_prompter.h"

#include <algorithm>

#include "platform/clock.h"

namespace zarn {
namespace {

struct UnattendedChoice {
    platform::Answer answer;
    const char* label;
};

UnattendedChoice ChoiceFor(platform::Buttons buttons) {
    switch (buttons) {
        case platform::Buttons::kOk:
            return {platform::Answer::kOk, "OK"};
        case platform::Buttons::kYesNo:
            return {platform::Answer::kYes, "Yes"};
        case platform::Buttons::kRetryCancel:
        case platform::Buttons::kAbortRetryIgnore:
            return {platform::Answer::kRetry, "Retry"};
    }
    // Reached only for values outside the listed enumerators.
    return {platform::Answer::kRetry, "Retry"};
}

}  // namespace

ConsolePrompter::ConsolePrompter(TerminalReportWindow& window, bool unattended,
                                 ConsoleTimings timings)
    : window_(window), unattended_(unattended), timings_(timings) {}

platform::Answer ConsolePrompter::Ask(const std::string& text, const std::string& caption,
                                      platform::Buttons buttons, platform::Icon icon) {
    if (unattended_) return AnswerUnattended(text, caption, buttons);
    window_.EndLine();
    return terminal_.Ask(text, caption, buttons, icon);
}

platform::Answer ConsolePrompter::AnswerUnattended(const std::string& text,
                                                   const std::string& caption,
                                                   platform::Buttons buttons) {
    std::lock_guard lock(mutex_);
    const UnattendedChoice choice = ChoiceFor(buttons);
    // Caption and text together identify a question, so the same text under another caption counts
    // as a different one.
    const std::string question = caption + "\n" + text;
    if (choice.answer == platform::Answer::kRetry) {
        if (question == lastRetried_) platform::SleepMs(timings_.repeatedRetryPauseMs);
        lastRetried_ = question;
    } else {
        // Any other answer clears the memory, so the next Retry answers without a pause.
        lastRetried_.clear();
    }
    std::string shown = caption.empty() ? text : caption + ": " + text;
    std::erase(shown, '\r');
    window_.PrintLine(shown + "\n--yes: " + choice.label);
    return choice.answer;
}

}  // namespace zarn
