#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "console/terminal_report_window.h"
#include "platform/prompter.h"
#include "platform/terminal_prompter.h"

namespace zarn {

struct ConsoleTimings {
    uint64_t repeatedRetryPauseMs = 1000;  // before answering the same question Retry again
};

// The engine's questions on the console. Asked, they go to the person at the
// terminal below the progress shown. Unattended (--yes), every box is answered
// with Retry, Yes or OK, printed with its answer; the same question answered Retry
// once more waits first, so that a box that keeps coming back does not spin.
// Thread-safe: one question at a time.
class ConsolePrompter : public platform::Prompter {
  public:
    ConsolePrompter(TerminalReportWindow& window, bool unattended, ConsoleTimings timings = {});

    platform::Answer Ask(const std::string& text, const std::string& caption,
                         platform::Buttons buttons, platform::Icon icon) override;

  private:
    platform::Answer AnswerUnattended(const std::string& text, const std::string& caption,
                                      platform::Buttons buttons);

    TerminalReportWindow& window_;
    const bool unattended_;
    const ConsoleTimings timings_;
    platform::TerminalPrompter terminal_;
    std::mutex mutex_;
    std::string lastRetried_;  // caption and text of the last question answered Retry
};

}  // namespace zarn
