/*
 * Tests how Process picks the next patch from launcher/patchinfo.ini and decides whether the
 * launcher is current. MakeProcess writes a launcher.ini with the given LocalGame and launcher
 * version 2.0 next to the given patchinfo.ini. It then builds a Process on the directory with the
 * recording window attached. No run is started, so each decision reads only the files just
 * written. Prompts are answered by a scripted prompter installed for each case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/prompter.h"
#include "recording_report_window.h"
#include "scripted_prompter.h"
#include "temp_dir.h"
#include "text_table_fixture.h"
#include "update/process.h"

namespace zarn {
namespace {

using platform::Answer;
using test::TempDir;
using test::WriteFile;

// A configured installation whose patch information file is already on disk; the
// decisions are taken from it without a run.
class PatchChainTest : public ::testing::Test {
  protected:
    std::unique_ptr<Process> MakeProcess(const std::string& localGame,
                                         const std::string& patchInfo) {
        WriteFile(dir_ / "launcher/launcher.ini",
                  "[Launcher]\nPatchInfo=http://127.0.0.1:9/info/patchinfo.ini\n"
                  "LocalLauncher=2.0\nLocalGame=" +
                      localGame + "\n");
        WriteFile(dir_ / "launcher/patchinfo.ini", patchInfo);
        auto process = std::make_unique<Process>(dir_.Path());
        process->reportWindow = &window_;
        return process;
    }

    test::ScopedTextTable table_;
    test::RecordingReportWindow window_;
    TempDir dir_;
};

// The sections are out of chain order: both patch_1 and patch_2 start at 1.0, patch_0 continues
// from 1.1, and patch_2 has no md5 and leads to a version nothing else mentions.
const char* const kUnordered =
    "[version]\nlatest_launch=2.0\nlatest_game=1.2\n"
    "[patch_0]\nfrom=1.1\nto=1.2\nurl=http://s/p11.cpk\nmd5=\n"
    "[patch_1]\nfrom=1.0\nto=1.1\nurl=http://s/p10.cpk\nmd5= 0123456789ABCDEF0123456789abcdef \n"
    "[patch_2]\nfrom=1.0\nto=9.9\nurl=http://s/never.cpk\n";

TEST_F(PatchChainTest, FindsTheNextPatchByItsFromValue) {
    struct Case {
        const char* localGame;
        const char* patchInfo;
        int result;
        const char* to;
        const char* url;
        const char* md5;
    };
    const Case cases[] = {
        // The lower index wins among equal `from` values; md5 trimmed and lower-cased.
        {"1.0", kUnordered, 1, "1.1", "http://s/p10.cpk", "0123456789abcdef0123456789abcdef"},
        {"1.1", kUnordered, 1, "1.2", "http://s/p11.cpk", ""},
        // Current: no section is read, none is needed.
        {"1.2", "[version]\nlatest_game=1.2\n", 0, "", "", ""},
        {"7", "[version]\nlatest_game=8\n[patch_0]\nfrom=7\nto=8\nurl=u\nmd5=   \n", 1, "8", "u",
         ""},
    };
    // Each case must finish without any prompt. NextPatch returns 1 with the target, address and
    // md5 filled, or 0 with them left empty when LocalGame already equals latest_game.
    for (const Case& c : cases) {
        const auto process = MakeProcess(c.localGame, c.patchInfo);
        test::ScriptedPrompter prompter;
        platform::ScopedPrompter scoped(prompter);
        EXPECT_EQ(process->NextPatch(), c.result) << c.localGame;
        EXPECT_EQ(process->patchTargetVersion, c.to);
        EXPECT_EQ(process->patchUrl, c.url);
        EXPECT_EQ(process->patchMd5, c.md5);
        EXPECT_TRUE(prompter.Questions().empty());
    }
}

// Storing each target through SetLocalGameVersion walks 1.0 to 1.1 to 1.2. NextPatch posts
// latest_game on all three calls, including the last one that returns 0, while the game version is
// sent once per step.
TEST_F(PatchChainTest, FollowsTheChainAndSendsTheLatestVersionEachTime) {
    const auto process = MakeProcess("1.0", kUnordered);
    std::vector<std::string> targets;
    while (process->NextPatch() == 1) {
        targets.push_back(process->patchTargetVersion);
        process->SetLocalGameVersion(process->patchTargetVersion);
    }
    EXPECT_EQ(targets, (std::vector<std::string>{"1.1", "1.2"}));
    EXPECT_EQ(platform::ReadProfileString(dir_ / "launcher/launcher.ini", "Launcher", "LocalGame"),
              "1.2");
    const auto latest = window_.Of(WM_LATEST_GAME_VERSION);
    ASSERT_EQ(latest.size(), 3u);
    for (const Notice& notice : latest) EXPECT_EQ(notice.text, "1.2");
    EXPECT_EQ(window_.Of(WM_GAME_VERSION).size(), 2u);
}

// A section without from, a from that only begins with the version, a from differing in letter
// case, and an empty file all find nothing. NextPatch then asks with Retry/Cancel, returns -1 on
// Retry, and leaves patchUrl as it was.
TEST_F(PatchChainTest, NoFittingPatchAsksAndRetryGoesOn) {
    const char* const cases[][2] = {
        {"1.0", "[version]\nlatest_game=1.1\n[patch_0]\nto=1.1\n[patch_1]\nfrom=1.0\nto=1.1\n"},
        {"1.0", "[version]\nlatest_game=1.1\n[patch_0]\nfrom=1.0a\nto=1.1\n"},
        {"v1", "[version]\nlatest_game=v2\n[patch_0]\nfrom=V1\nto=v2\n"},  // case counts
        {"1.0", ""},                                                       // nothing at all
    };
    for (const auto& [localGame, patchInfo] : cases) {
        const auto process = MakeProcess(localGame, patchInfo);
        process->patchUrl = "earlier";
        test::ScriptedPrompter prompter({Answer::kRetry});
        platform::ScopedPrompter scoped(prompter);
        EXPECT_EQ(process->NextPatch(), -1) << patchInfo;
        EXPECT_EQ(process->patchUrl, "earlier");
        ASSERT_EQ(prompter.Questions().size(), 1u);
        EXPECT_EQ(prompter.Questions()[0].text,
                  "No patch was found for the installed game version. Retry?");
        EXPECT_EQ(prompter.Questions()[0].buttons, platform::Buttons::kRetryCancel);
    }
}

// Cancel must end the process inside NextPatch with exit code 0. The _Exit(3) runs only if
// NextPatch returns, and its different code then fails the test.
TEST_F(PatchChainTest, CancelInThePatchNotFoundBoxEndsTheProcess) {
    const auto process = MakeProcess("1.0", "[version]\nlatest_game=1.1\n");
    EXPECT_EXIT(
        {
            test::ScriptedPrompter prompter({Answer::kCancel});
            platform::ScopedPrompter scoped(prompter);
            process->NextPatch();
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

// Only text equal to the configured 2.0 counts as current, so 2.0.0 and a missing value differ.
// Each call posts the latest_launch value it read, empty when the value is missing.
TEST_F(PatchChainTest, OnlyAnEqualLauncherVersionIsCurrent) {
    const std::pair<const char*, int> cases[] = {
        {"[version]\nlatest_launch=2.0\n", 0},
        {"[version]\nlatest_launch=1.9\n", 1},  // older still counts as different
        {"[version]\nlatest_launch=2.0.0\n", 1},
        {"", 1},
    };
    for (const auto& [patchInfo, result] : cases) {
        const auto process = MakeProcess("1.0", patchInfo);
        EXPECT_EQ(process->CheckLauncherVersion(), result) << patchInfo;
    }
    const auto latest = window_.Of(WM_LATEST_LAUNCHER_VERSION);
    ASSERT_EQ(latest.size(), 4u);
    EXPECT_EQ(latest[1].text, "1.9");
    EXPECT_EQ(latest[3].text, "");
}

}  // namespace
}  // namespace zarn
