/*
 * Checks that UpdateLog passes every notice on to an inner window and appends log texts to
 * launcher/update.log in the installation. It writes a time stamp line before the first text and
 * before each later request. It appends to an earlier log and moves the file to update.log.1
 * before it would reach kMaxBytes. It cuts a text too long for one file, writes nothing without a
 * launcher directory, and keeps texts from several threads whole.
 */
#include "update/update_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "recording_report_window.h"
#include "temp_dir.h"

namespace zarn {
namespace {

const std::string kRequest = "GET /patch/info.ini HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
const std::string kResponse = "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n";
const std::string kDone = "download ok\r\n";
// Matches a stamp line of the form "---- YYYY-MM-DD hh:mm:ss +hhmm ----" ended by "\r\n", 37 bytes
// in all.
const std::string kStamp = R"(---- \d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4} ----\r\n)";

std::string Literally(const std::string& text) {
    // Puts a backslash before each regex special character, so the text matches only itself; for
    // example, "1.1" becomes "1\.1".
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\/])"), R"(\$&)");
}

class UpdateLogTest : public ::testing::Test {
  protected:
    // Creating launcher.ini makes the launcher directory the log is written in.
    void SetUp() override { test::WriteFile(dir / "launcher/launcher.ini", ""); }

    std::string LogText() const { return test::ReadFile(dir / "launcher/update.log"); }

    test::TempDir dir;
    test::RecordingReportWindow inner;
};

TEST_F(UpdateLogTest, ForwardsEveryNoticeAndKeepsLogTextsWithAStampPerRequest) {
    UpdateLog log(inner, dir.Path());
    log.Send({WM_GAME_VERSION, "1.0"});
    for (const std::string& text : {kRequest, kResponse, kDone}) log.Post({WM_LOG_TEXT, text});
    log.Post({WM_STATUS_TEXT, "Connecting...", 0, 0});
    log.Post({WM_PROGRESS_POS, "", 50, 0});
    for (const std::string& text : {kRequest, kResponse}) log.Post({WM_LOG_TEXT, text});

    const std::vector<test::RecordingReportWindow::Entry> entries = inner.Entries();
    // One sent version, five log texts, a status and a position make eight entries, kept in the
    // order given; the position is the sixth.
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_TRUE(entries[0].sent);
    EXPECT_EQ(entries[0].notice.text, "1.0");
    EXPECT_FALSE(entries[1].sent);
    EXPECT_EQ(entries[1].notice.text, kRequest);
    EXPECT_EQ(entries[5].notice.wParam, 50);

    const std::regex expected(kStamp + Literally(kRequest + kResponse + kDone) + kStamp +
                              Literally(kRequest + kResponse));
    EXPECT_TRUE(std::regex_match(LogText(), expected)) << LogText();
}

TEST_F(UpdateLogTest, AppendsToTheLogOfAnEarlierRunAndStampsItsFirstText) {
    test::WriteFile(dir / "launcher/update.log", "earlier run\r\n");
    UpdateLog log(inner, dir.Path());
    log.Post({WM_LOG_TEXT, kDone});
    const std::string text = LogText();
    EXPECT_TRUE(text.starts_with("earlier run\r\n---- ")) << text;
    EXPECT_TRUE(text.ends_with(" ----\r\n" + kDone)) << text;
}

TEST_F(UpdateLogTest, RotatesBeforeTheFileWouldReachOneMebibyte) {
    test::WriteFile(dir / "launcher/update.log.1", "oldest");
    UpdateLog log(inner, dir.Path());
    const std::string block(100 * 1024, 'x');
    // Each text is 102401 bytes. Ten of them plus the 37-byte stamp come to 1024047 bytes, and an
    // eleventh would bring the file to 1126448, so the file is rotated first, replacing the old
    // update.log.1. The new file holds only "k" and "l", with no stamp, since neither is a
    // request.
    for (char tag = 'a'; tag <= 'l'; ++tag) log.Post({WM_LOG_TEXT, std::string(1, tag) + block});

    const std::string current = LogText();
    const std::string previous = test::ReadFile(dir / "launcher/update.log.1");
    EXPECT_LT(current.size(), UpdateLog::kMaxBytes);
    EXPECT_LT(previous.size(), UpdateLog::kMaxBytes);
    EXPECT_EQ(previous.find("oldest"), std::string::npos);
    // Ten blocks and the first stamp fit below the limit; the eleventh starts the new file.
    EXPECT_NE(previous.find('a' + block), std::string::npos);
    EXPECT_NE(previous.find('j' + block), std::string::npos);
    EXPECT_EQ(current, 'k' + block + 'l' + block);
}

TEST_F(UpdateLogTest, CutsASingleOversizedTextToStayBelowTheLimit) {
    UpdateLog log(inner, dir.Path());
    log.Post({WM_LOG_TEXT, std::string(UpdateLog::kMaxBytes + 10, 'y')});
    // The stamp and the cut text together fill kMaxBytes - 1 bytes, while the inner window still
    // gets the whole text.
    EXPECT_EQ(LogText().size(), UpdateLog::kMaxBytes - 1);
    ASSERT_EQ(inner.Entries().size(), 1u);
    EXPECT_EQ(inner.Entries()[0].notice.text.size(), UpdateLog::kMaxBytes + 10);
}

TEST_F(UpdateLogTest, WithoutALauncherDirectoryTheNoticesStillArrive) {
    test::TempDir empty;
    UpdateLog log(inner, empty.Path());
    log.Post({WM_LOG_TEXT, kRequest});
    log.Post({WM_GAME_READY, ""});
    EXPECT_EQ(inner.Entries().size(), 2u);
    // Without a launcher directory, no log file is created at all.
    EXPECT_FALSE(test::PathExists(empty / "launcher/update.log"));
}

TEST_F(UpdateLogTest, TextsFromSeveralThreadsStayWhole) {
    UpdateLog log(inner, dir.Path());
    std::vector<std::jthread> senders;
    for (char tag = 'a'; tag < 'e'; ++tag) {
        senders.emplace_back([&log, tag] {
            for (int i = 0; i < 200; ++i) log.Post({WM_LOG_TEXT, std::string(300, tag) + "\r\n"});
        });
    }
    // Clearing the jthreads joins them, so every text is written before the log is read.
    senders.clear();
    const std::string text = LogText();
    for (char tag = 'a'; tag < 'e'; ++tag) {
        const std::regex whole(std::string(1, tag) + "{300}\r\n");
        EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), whole),
                                std::sregex_iterator()),
                  200);
    }
    // One stamp, ended by " ----\r\n" (7 bytes), is followed by 4 threads times 200 texts of 302
    // bytes each, with nothing else in between.
    EXPECT_EQ(text.size(), text.find(" ----\r\n") + 7 + 4 * 200 * 302);
}

}  // namespace
}  // namespace zarn
