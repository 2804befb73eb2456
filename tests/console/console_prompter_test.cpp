/*
 * Checks that an unattended ConsolePrompter answers every box without input and prints each
 * question with its answer to the report window's stream. It picks Retry where offered, and
 * otherwise Yes or OK.
 */
#include "console/console_prompter.h"

#include <gtest/gtest.h>

#include "captured_output.h"

namespace zarn {
namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

TEST(ConsolePrompterTest, UnattendedAnswersEveryBoxWithRetryOrYesAndSaysSo) {
    test::CapturedOutput out;
    TerminalReportWindow window(out.File(), {.terminal = true});
    // A zero pause keeps repeated Retry answers from slowing the test.
    ConsolePrompter prompter(window, true, ConsoleTimings{.repeatedRetryPauseMs = 0});
    struct Case {
        Buttons buttons;
        Answer answer;
        const char* label;
    };
    for (const Case& c :
         {Case{Buttons::kOk, Answer::kOk, "OK"}, Case{Buttons::kYesNo, Answer::kYes, "Yes"},
          Case{Buttons::kRetryCancel, Answer::kRetry, "Retry"},
          Case{Buttons::kAbortRetryIgnore, Answer::kRetry, "Retry"}}) {
        EXPECT_EQ(prompter.Ask("text", "caption", c.buttons, Icon::kWarning), c.answer);
        // Each question appears as "caption: text", followed by "--yes: " and the chosen button.
        EXPECT_TRUE(out.Text().ends_with(std::string("caption: text\n--yes: ") + c.label + "\n"))
            << out.Text();
    }
}

TEST(ConsolePrompterTest, UnattendedQuestionsStartBelowTheProgressLine) {
    test::CapturedOutput out;
    TerminalReportWindow window(out.File(), {.terminal = true});
    ConsolePrompter prompter(window, true, ConsoleTimings{.repeatedRetryPauseMs = 0});
    window.Post({WM_PROGRESS_RANGE, "", 10, 0});
    window.Post({WM_PROGRESS_POS, "", 4, 0});
    prompter.Ask("An error.\r\nContinue?", " Message:", Buttons::kYesNo, Icon::kWarning);
    prompter.Ask("The game is running.", "", Buttons::kRetryCancel, Icon::kNone);
    // The open 40% line is ended before the first question. "\r\n" in the text prints as "\n", and
    // an empty caption prints the text alone.
    EXPECT_EQ(out.Text(),
              "\r 40% [########            ]\033[K\n"
              " Message:: An error.\nContinue?\n--yes: Yes\n"
              "The game is running.\n--yes: Retry\n");
}

}  // namespace
}  // namespace zarn
