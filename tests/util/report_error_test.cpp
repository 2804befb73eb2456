/*
 * Tests ReportError. It formats a table text with arguments and adds a system-error line when the
 * last error is set. It then asks "Continue?" with Yes/No buttons through the installed prompter
 * and returns the answer. SetUp clears the last error, so only tests that set it see the system
 * line. The prompter has no queued answers and answers Yes by default.
 */
#include "util/report_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/file.h"
#include "platform/last_error.h"
#include "scripted_prompter.h"

namespace zarn {
namespace {

using platform::Answer;

class ReportErrorTest : public testing::Test {
  protected:
    void SetUp() override { platform::SetLastError(0); }
    test::ScriptedPrompter prompter{{}, Answer::kYes};
    platform::ScopedPrompter scope{prompter};
};

TEST_F(ReportErrorTest, WithoutSystemErrorShowsMessageAndQuestion) {
    EXPECT_EQ(ReportError("The file %s could not be opened.", "a.cpk"), Answer::kYes);
    const auto questions = prompter.Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "The file a.cpk could not be opened.\r\nContinue?");
    EXPECT_EQ(questions[0].caption, " Message:");
    EXPECT_EQ(questions[0].buttons, platform::Buttons::kYesNo);
    EXPECT_EQ(questions[0].icon, platform::Icon::kWarning);
}

TEST_F(ReportErrorTest, AfterAFailedOpenAddsTheSystemLine) {
    // The failed open leaves ENOENT as the last error, which appears as "SystemCode:2" followed by
    // its strerror text.
    ASSERT_FALSE(platform::File::Open("/nonexistent/zarn", platform::File::Mode::kRead).IsOpen());
    ReportError("Open failed");
    EXPECT_EQ(prompter.Questions().at(0).text, std::string("Open failed\r\nSystemCode:2 Info:") +
                                                   std::strerror(ENOENT) + "\r\nContinue?");
}

TEST_F(ReportErrorTest, HostileTableTextIsShownSafely) {
    // The text asks for more arguments than are given, so it is shown literally rather than
    // formatted.
    ReportError("%s%s%n", "only one");
    EXPECT_EQ(prompter.Questions().at(0).text, "%s%s%n\r\nContinue?");
}

TEST_F(ReportErrorTest, NoFormatShowsTheQuestionAlone) {
    // A null format gives only the line break and the question.
    ReportError(nullptr);
    EXPECT_EQ(prompter.Questions().at(0).text, "\r\nContinue?");
}

TEST_F(ReportErrorTest, LongTextsStayWithinTheBound) {
    // The whole text is cut to 1023 characters, so 2000 x's leave no room for the EACCES system
    // line or the question.
    platform::SetLastError(EACCES);
    ReportError("%s", std::string(2000, 'x'));
    const std::string text = prompter.Questions().at(0).text;
    EXPECT_EQ(text.size(), 1023u);
    EXPECT_EQ(text, std::string(1023, 'x'));
}

TEST_F(ReportErrorTest, QuestionIsCutToKeepTheBound) {
    // 1020 x's leave three characters, so the question is cut to "\r\nC".
    ReportError("%s", std::string(1020, 'x'));
    EXPECT_EQ(prompter.Questions().at(0).text, std::string(1020, 'x') + "\r\nC");
}

TEST(ReportErrorDeathTest, NoEndsTheProcess) {
    // Answering No ends the process with code 0; if ReportError returned, _exit(7) would make the
    // exit code 7 and fail the test.
    EXPECT_EXIT(
        {
            test::ScriptedPrompter no({Answer::kNo});
            platform::ScopedPrompter scope(no);
            ReportError("fatal");
            _exit(7);  // never reached
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zarn
