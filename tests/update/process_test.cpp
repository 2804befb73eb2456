/*
 * Tests Process started on a temporary directory: without configuration, against a download that
 * keeps failing, and when launching the game or the manual update page. Start takes the report
 * window, WaitForRun returns the run's result, and Stop ends the run. WaitForFile polls for output
 * written by a started child program, since that program finishes on its own time.
 */
#include "update/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "closed_port.h"
#include "platform/clock.h"
#include "platform/program.h"
#include "recording_report_window.h"
#include "temp_dir.h"
#include "text_table_fixture.h"

namespace zarn {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Returns true once the file exists with exactly the expected content, checking every 20 ms for up
// to 10 seconds.
bool WaitForFile(const std::string& path, const std::string& expected) {
    const uint64_t deadline = platform::NowMs() + 10000;
    while (platform::NowMs() < deadline) {
        if (test::PathExists(path) && ReadFile(path) == expected) return true;
        platform::SleepMs(20);
    }
    return false;
}

class ProcessTest : public ::testing::Test {
  protected:
    test::ScopedTextTable table_;
    test::RecordingReportWindow window_;
    TempDir dir_;
};

// With no ini, Start returns 0 and no run begins, so WaitForRun gives -1. Only the two version
// notices are sent, and the game version is empty.
TEST_F(ProcessTest, WithoutConfigurationNoRunStarts) {
    Process process(dir_.Path());
    EXPECT_EQ(process.configLoaded, 0);
    EXPECT_EQ(process.Start(&window_), 0);
    EXPECT_EQ(process.WaitForRun(), -1);
    const auto entries = window_.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].notice.id, WM_GAME_VERSION);
    EXPECT_EQ(entries[0].notice.text, "");
    EXPECT_TRUE(entries[0].sent);
    EXPECT_EQ(entries[1].notice.id, WM_LAUNCHER_VERSION);
    process.Stop();  // nothing to stop
}

// The patch address is a port that refuses connections, so the run keeps retrying. After three
// failure notices, Stop must end it with -1, and no failure or ready notice may follow.
TEST_F(ProcessTest, StopEndsADownloadThatWouldNeverFinish) {
    const test::ClosedPort port;
    WriteFile(dir_ / "launcher/launcher.ini",
              "[Launcher]\nPatchInfo=" + port.Url("/patchinfo.ini") + "\nLocalGame=1\n");
    const auto previous = std::filesystem::current_path();
    ASSERT_TRUE(platform::ChangeDirectory(dir_.Path()));
    Process process(dir_.Path());
    ASSERT_EQ(process.Start(&window_), 1);
    // The refused address is tried again and again.
    EXPECT_TRUE(window_.WaitUntil([](const auto& entries) {
        return std::count_if(entries.begin(), entries.end(), [](const auto& entry) {
                   return entry.notice.id == WM_STATUS_TEXT &&
                          entry.notice.text == "The connection failed.";
               }) >= 3;
    }));
    process.Stop();
    EXPECT_EQ(process.WaitForRun(), -1);
    EXPECT_TRUE(window_.Of(WM_UPDATE_FAILED).empty());
    EXPECT_TRUE(window_.Of(WM_GAME_READY).empty());
    std::filesystem::current_path(previous);
}

// The script records its arguments, including the empty one, and its working directory, which must
// be the installation directory as a canonical path.
TEST_F(ProcessTest, StartGamePassesTheArgumentsAndTheInstallationDirectory) {
    WriteFile(dir_ / "launcher/launcher.ini", "[Launcher]\nGameExe=bin/game\n");
    WriteFile(dir_ / "bin/game",
              "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.args\"\npwd > \"$0.cwd\"\n");
    ::chmod((dir_ / "bin/game").c_str(), 0755);
    Process process(dir_.Path());
    EXPECT_TRUE(process.StartGame({"-window", "", "-name", "Zarn Player"}));
    EXPECT_TRUE(WaitForFile(dir_ / "bin/game.args", "-window||-name|Zarn Player|"));
    EXPECT_TRUE(WaitForFile(dir_ / "bin/game.cwd",
                            std::filesystem::canonical(dir_.Path()).string() + "\n"));
}

TEST_F(ProcessTest, ManualUpdateOpensThePageWithXdgOpen) {
    WriteFile(dir_ / "launcher/launcher.ini", "[Launcher]\nManualURL=http://example.invalid/get\n");
    // A stand-in for the desktop's xdg-open, found first on the path.
    WriteFile(dir_ / "path/xdg-open",
              "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n");
    ::chmod((dir_ / "path/xdg-open").c_str(), 0755);
    // PATH is restored before any check, so a failed open cannot leave it changed.
    const std::string previousPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir_ / "path:" + previousPath).c_str(), 1);
    Process process(dir_.Path());
    const bool opened = process.OpenManualUpdate();
    ::setenv("PATH", previousPath.c_str(), 1);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(WaitForFile(dir_ / "path/opened", "http://example.invalid/get"));
}

}  // namespace
}  // namespace zarn
