/*
 * Checks how TerminalReportWindow prints the notices of a run. Version and status texts become
 * lines, and progress becomes a percent with a 20-character bar, followed during downloads by the
 * rate, the size to go and the ETA. Off a terminal, each shown progress update is a line of its
 * own. On one, the bar is redrawn in place with "\r" and "\033[K" and ended with a newline before
 * other output. Log texts show only when verbose, with "\r\n" printed as "\n".
 */
#include "console/terminal_report_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captured_output.h"
#include "text_table_fixture.h"

namespace zarn {
namespace {

using Options = TerminalReportWindow::Options;

Notice Rate(int64_t bytesPerSecond, int64_t kilobytesToGo) {
    return {WM_DOWNLOAD_RATE, "", bytesPerSecond, kilobytesToGo};
}
Notice Range(int64_t bound) {
    return {WM_PROGRESS_RANGE, "", bound, 0};
}
Notice Position(int64_t position) {
    return {WM_PROGRESS_POS, "", position, 0};
}
Notice Status(const std::string& text) {
    return {WM_STATUS_TEXT, text, 0, 0};
}
Notice Log(const std::string& text) {
    return {WM_LOG_TEXT, text, 0, 0};
}

class TerminalReportWindowTest : public ::testing::Test {
  protected:
    void Show(TerminalReportWindow& window, const std::vector<Notice>& notices) {
        for (const Notice& notice : notices) {
            // Notices numbered from WM_GAME_VERSION up go through Send and the lower ones through
            // Post, which depends on the order of the message ids.
            const bool sent = notice.id >= WM_GAME_VERSION;
            sent ? window.Send(notice) : window.Post(notice);
        }
    }

    test::ScopedTextTable table;
    test::CapturedOutput out;
};

TEST_F(TerminalReportWindowTest, PrintsARunAsPlainLinesWhenNotOnATerminal) {
    TerminalReportWindow window(out.File(), Options{});
    Show(window, {{WM_GAME_VERSION, "1.0"},
                  {WM_LAUNCHER_VERSION, "7"},
                  Log("GET /info.ini HTTP/1.1\r\n\r\n"),
                  Status("Connecting..."),
                  Status("Downloading patch-1.1.cpk"),
                  Range(2048000),
                  Rate(102400, 1500),
                  Position(500000),
                  Rate(102400, 1400),
                  Position(600000),
                  Rate(204800, 0),
                  Position(2048000),
                  Log("download ok\r\n"),
                  {WM_LATEST_LAUNCHER_VERSION, "7"},
                  {WM_LATEST_GAME_VERSION, "1.2"},
                  Status("Applying the patch..."),
                  Range(100),
                  Position(50),
                  Position(100),
                  {WM_GAME_VERSION, "1.2"},
                  {WM_LATEST_GAME_VERSION, "1.2"},
                  Range(100),
                  Position(100),
                  Status("The game is up to date."),
                  {WM_GAME_READY, ""}});
    // 500000 of 2048000 is 24%, four marks of twenty. 102400 B/s shows as 100.0 KB/s and 1500 KB
    // as 1.5 MB, and 1500 KB at 100 KB/s gives ETA 0:15. The 29% position is not printed, but the
    // complete one is. Log texts and WM_GAME_READY print nothing here.
    EXPECT_EQ(out.Text(),
              "Game version: 1.0\n"
              "Launcher version: 7\n"
              "Connecting...\n"
              "Downloading patch-1.1.cpk\n"
              " 24% [####                ] 100.0 KB/s, 1.5 MB to go, ETA 0:15\n"
              "100% [####################] 200.0 KB/s, 0.0 MB to go, ETA 0:00\n"
              "Latest launcher version: 7\n"
              "Latest game version: 1.2\n"
              "Applying the patch...\n"
              " 50% [##########          ]\n"
              "100% [####################]\n"
              "Game version: 1.2\n"
              "100% [####################]\n"
              "The game is up to date.\n");
    // WM_GAME_READY, which printed nothing, still sets the outcome.
    EXPECT_EQ(window.GetOutcome(), TerminalReportWindow::Outcome::kGameReady);
}

TEST_F(TerminalReportWindowTest, RedrawsOneProgressLineInPlaceOnATerminal) {
    TerminalReportWindow window(out.File(), Options{.terminal = true});
    // The final position comes without a rate of its own.
    Show(window, {Status("Downloading a.cpk"), Range(1000), Rate(1024, 1), Position(100),
                  Position(1000), Status("Checking the patch...")});
    window.PrintLine("own line");
    Show(window, {Range(100), Position(30)});
    window.EndLine();
    // With no rate of its own, the final position repeats the last rate with nothing left to go.
    // The status text first ends the bar line, PrintLine prints on a fresh line, and EndLine
    // closes the last bar.
    EXPECT_EQ(out.Text(),
              "Downloading a.cpk\n"
              "\r 10% [##                  ] 1.0 KB/s, 0.0 MB to go, ETA 0:01\033[K"
              "\r100% [####################] 1.0 KB/s, 0.0 MB to go, ETA 0:00\033[K\n"
              "Checking the patch...\n"
              "own line\n"
              "\r 30% [######              ]\033[K\n");
}

TEST_F(TerminalReportWindowTest, ShowsLogTextsOnlyWhenVerbose) {
    const std::vector<Notice> notices = {Log("GET /a HTTP/1.1\r\nHost: h\r\n\r\n"), Range(10),
                                         Position(5), Log("download ok\r\n")};
    TerminalReportWindow quiet(out.File(), Options{});
    Show(quiet, notices);
    // Not verbose, so both log texts are dropped, leaving only the bar.
    EXPECT_EQ(out.Text(), " 50% [##########          ]\n");

    test::CapturedOutput verboseOut;
    TerminalReportWindow verbose(verboseOut.File(), Options{.terminal = true, .verbose = true});
    Show(verbose, notices);
    EXPECT_EQ(verboseOut.Text(),
              "GET /a HTTP/1.1\nHost: h\n\n"
              "\r 50% [##########          ]\033[K\n"
              "download ok\n");
}

TEST_F(TerminalReportWindowTest, KeepsPositionsInsideTheRangeAsTheWindowDoes) {
    TerminalReportWindow window(out.File(), Options{});
    // A position before its bound is dropped; a negative bound gives [w, 0]; a
    // zero-length range counts as complete.
    Show(window, {Range(100), Position(150), Range(-50), Position(-25), Position(10), Range(0),
                  Position(0)});
    // -25 lies halfway between -50 and 0, giving 50%. The zero-length range then shows 100%.
    EXPECT_EQ(out.Text(),
              " 50% [##########          ]\n"
              "100% [####################]\n");
}

TEST_F(TerminalReportWindowTest, EstimatesTheTimeToGoFromRateAndRemainder) {
    struct Case {
        int64_t bytesPerSecond, kilobytesToGo;
        const char* tail;
    };
    // A zero rate with data left shows "--:--". 150 KB at 1 KB/s is 150 s, shown as 2:30, while
    // 3725 s needs hours and shows as 1:02:05. 100 KB shows as 0.1 MB. At 4194304 KB/s, 2048 KB
    // takes well under a second, yet shows as 0:01.
    for (const Case& c : {Case{0, 100, "0.0 KB/s, 0.1 MB to go, ETA --:--"},
                          Case{0, 0, "0.0 KB/s, 0.0 MB to go, ETA 0:00"},
                          Case{1024, 150, "1.0 KB/s, 0.1 MB to go, ETA 2:30"},
                          Case{1024, 3725, "1.0 KB/s, 3.6 MB to go, ETA 1:02:05"},
                          Case{4294967295, 2048, "4194304.0 KB/s, 2.0 MB to go, ETA 0:01"}}) {
        test::CapturedOutput caseOut;
        TerminalReportWindow window(caseOut.File(), Options{});
        Show(window, {Range(10), Rate(c.bytesPerSecond, c.kilobytesToGo), Position(0)});
        // Position 0 of 10 gives 0% and a bar of twenty spaces.
        EXPECT_EQ(caseOut.Text(), std::string("  0% [                    ] ") + c.tail + "\n");
    }
}

TEST_F(TerminalReportWindowTest, ShowsTheTextsOfRetryingAttemptsOnce) {
    TerminalReportWindow window(out.File(), Options{.verbose = true});
    const Notice request = Log("GET /a HTTP/1.1\r\n\r\n");
    for (int attempt = 0; attempt < 3; ++attempt) {
        Show(window, {request, Status("Connecting..."), Status("The connection failed.")});
    }
    Show(window, {request, Status("Connecting..."), Status("Downloading a"), Range(10),
                  Position(10), request, Status("Connecting...")});
    // The request is printed for every attempt, but the repeated "Connecting..." and failure texts
    // only on the first attempt. After the download, "Connecting..." prints again.
    EXPECT_EQ(out.Text(),
              "GET /a HTTP/1.1\n\n"
              "Connecting...\n"
              "The connection failed.\n"
              "GET /a HTTP/1.1\n\n"
              "GET /a HTTP/1.1\n\n"
              "GET /a HTTP/1.1\n\n"
              "Downloading a\n"
              "100% [####################]\n"
              "GET /a HTTP/1.1\n\n"
              "Connecting...\n");
}

TEST_F(TerminalReportWindowTest, ShowsPercentSignsInTextsUnchanged) {
    TerminalReportWindow window(out.File(), Options{});
    Show(window, {Status("100% %s %d done"), {WM_GAME_VERSION, "1.0%s%n"}});
    // The texts are written as given and never used as a format.
    EXPECT_EQ(out.Text(), "100% %s %d done\nGame version: 1.0%s%n\n");
}

TEST_F(TerminalReportWindowTest, ReportsTheRunsEndOnce) {
    int ends = 0;
    // The third argument is a callback for the end of the run.
    TerminalReportWindow window(out.File(), Options{.terminal = true}, [&ends] { ++ends; });
    Show(window, {Range(10), Position(3)});
    EXPECT_EQ(window.GetOutcome(), TerminalReportWindow::Outcome::kRunning);
    EXPECT_EQ(ends, 0);
    Show(window, {{WM_UPDATE_FAILED, ""}});
    EXPECT_EQ(window.GetOutcome(), TerminalReportWindow::Outcome::kUpdateFailed);
    EXPECT_EQ(ends, 1);
    // The end of the run also closes the open bar line.
    EXPECT_TRUE(out.Text().ends_with("\033[K\n"));
}

}  // namespace
}  // namespace zarn
