/*
 * Checks how Process reads launcher/launcher.ini under the module directory it is given, and how
 * UrlFileName takes the file name from a download address. Each LauncherConfig case writes the ini
 * under a temporary directory, builds a Process on it, and compares the fields it filled. The
 * version case then attaches a recording report window and calls SetLocalGameVersion and
 * CommitLauncherVersion. It reads the ini back and checks the notices recorded for those two
 * calls.
 */
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "recording_report_window.h"
#include "temp_dir.h"
#include "update/process.h"

namespace zarn {
namespace {

using test::TempDir;
using test::WriteFile;

// Each row pairs an address with the expected name. With a comma-separated list only the final
// alternative's name counts, and a trailing slash or an empty input yields an empty name.
TEST(UrlFileName, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/patch/patchinfo.ini", "patchinfo.ini"},
        {"http://h/a\\b/c.ini", "b/c.ini"},  // the last backslash wins over later slashes
        {"http://h/dir/", ""},
        {"plain.ini", "plain.ini"},
        {"", ""},
        {"http://a/x/one.ini, http://b/y/two.ini", "two.ini"},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(UrlFileName(url), name) << url;
}

class LauncherConfig : public testing::Test {
  protected:
    // An installation under a directory with capitals, which must be kept.
    std::string Module() const { return dir / "Games/Zarn/"; }
    // Prepends the [Launcher] section header, so a body holds only key lines. Module() keeps its
    // trailing slash, so plain concatenation gives the expected paths.
    void WriteConfig(const std::string& body) {
        WriteFile(Module() + "launcher/launcher.ini", "[Launcher]\n" + body);
    }
    TempDir dir;
};

// Downloaded files go in launcher/ under the name taken from their address: patchinfo.ini,
// serverinfo.xml, and, for NewLauncher, the last of its two addresses, zarn-launcher2. GameExe and
// GameConfig are joined to the module directory, and the quotes around LocalGame are dropped.
TEST_F(LauncherConfig, ReadsEveryKey) {
    WriteConfig(
        "PatchInfo=http://s/p/patchinfo.ini\nURL=http://s/news\nManualURL=http://s/manual\n"
        "GameExe=bin/game\nGameConfig=cfg/settings.xml\nServerInfo=http://s/serverinfo.xml\n"
        "NewLauncher=http://a/zarn-launcher,http://b/l/zarn-launcher2\nLocalLauncher=L1\n"
        "LocalGame=\"1.0\"\n");
    Process process(Module());
    EXPECT_EQ(process.configLoaded, 1);
    EXPECT_EQ(process.moduleDir, Module());
    EXPECT_EQ(process.iniPath, Module() + "launcher/launcher.ini");
    EXPECT_EQ(process.patchInfoUrl, "http://s/p/patchinfo.ini");
    EXPECT_EQ(process.patchInfoPath, Module() + "launcher/patchinfo.ini");
    EXPECT_EQ(process.newsUrl, "http://s/news");
    EXPECT_EQ(process.manualUrl, "http://s/manual");
    EXPECT_EQ(process.gameExePath, Module() + "bin/game");
    EXPECT_EQ(process.gameConfigPath, Module() + "cfg/settings.xml");
    EXPECT_EQ(process.serverInfoPath, Module() + "launcher/serverinfo.xml");
    EXPECT_EQ(process.newLauncherUrl, "http://a/zarn-launcher,http://b/l/zarn-launcher2");
    EXPECT_EQ(process.newLauncherPath, Module() + "launcher/zarn-launcher2");
    EXPECT_EQ(process.localLauncherVersion, "L1");
    EXPECT_EQ(process.localGameVersion, "1.0");
}

// With no ini, configLoaded is 0 and only iniPath is set; every other string field stays empty,
// including the derived paths.
TEST_F(LauncherConfig, MissingFileLeavesEveryFieldEmpty) {
    Process process(Module());
    EXPECT_EQ(process.configLoaded, 0);
    EXPECT_EQ(process.iniPath, Module() + "launcher/launcher.ini");
    for (const std::string* field :
         {&process.gameExePath, &process.gameConfigPath, &process.patchInfoUrl,
          &process.patchInfoPath, &process.serverInfoUrl, &process.serverInfoPath,
          &process.newLauncherUrl, &process.newLauncherPath, &process.localLauncherVersion,
          &process.localGameVersion, &process.newsUrl, &process.manualUrl}) {
        EXPECT_EQ(*field, "");
    }
}

// An ini without keys still loads. An empty GameExe gives the bare module directory and an empty
// PatchInfo gives launcher/, because the appended file name is empty.
TEST_F(LauncherConfig, EmptyKeysGiveTheDirectories) {
    WriteConfig("; nothing configured\n");
    Process process(Module());
    EXPECT_EQ(process.configLoaded, 1);
    EXPECT_EQ(process.gameExePath, Module());
    EXPECT_EQ(process.patchInfoPath, Module() + "launcher/");
}

// The game version comes from the argument, while CommitLauncherVersion takes latest_launch (L2)
// from the patchinfo.ini already on disk and writes it over L1. Keys the calls do not touch, such
// as PatchInfo, must survive the rewrite.
TEST_F(LauncherConfig, VersionsAreWrittenAndSent) {
    WriteConfig("PatchInfo=http://s/patchinfo.ini\nLocalGame=1.0\nLocalLauncher=L1\n");
    WriteFile(Module() + "launcher/patchinfo.ini", "[version]\nlatest_launch=L2\n");
    Process process(Module());
    test::RecordingReportWindow window;
    process.reportWindow = &window;

    EXPECT_EQ(process.SetLocalGameVersion("1.1"), 1);
    EXPECT_EQ(process.CommitLauncherVersion(), 1);

    EXPECT_EQ(process.localGameVersion, "1.1");
    EXPECT_EQ(process.localLauncherVersion, "L2");
    EXPECT_EQ(platform::ReadProfileString(process.iniPath, "Launcher", "LocalGame"), "1.1");
    EXPECT_EQ(platform::ReadProfileString(process.iniPath, "Launcher", "LocalLauncher"), "L2");
    EXPECT_EQ(platform::ReadProfileString(process.iniPath, "Launcher", "PatchInfo"),
              "http://s/patchinfo.ini");
    // Each change is sent, not just posted, to the window, the game version first.
    const auto entries = window.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].notice.id, WM_GAME_VERSION);
    EXPECT_EQ(entries[0].notice.text, "1.1");
    EXPECT_TRUE(entries[0].sent);
    EXPECT_EQ(entries[1].notice.id, WM_LAUNCHER_VERSION);
    EXPECT_EQ(entries[1].notice.text, "L2");
    EXPECT_TRUE(entries[1].sent);
}

}  // namespace
}  // namespace zarn
