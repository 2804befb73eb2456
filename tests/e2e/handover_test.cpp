#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "minisign_key.h"
#include "platform/clock.h"
#include "update_fixture.h"

namespace zarn::test {
namespace {

// The old launcher is a copy of a test program that runs one update; the new one
// served by nginx is the real zarn-launcher. Both run as processes of their own.
class HandoverTest : public UpdateFixture {
  protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        ASSERT_FALSE(key_.PublicKey().empty());
        std::filesystem::copy_file(ZARN_OLD_LAUNCHER, Install("zarn-launcher"));
        std::filesystem::copy_file(ScopedTextTable::AssetPath(),
                                   Install("launcher/launcher_table.xml"));
        WriteFile(Install("launcher/background.png"), "background picture");
        std::filesystem::copy_file(ZARN_LAUNCHER, Www("zarn-launcher-new"));
        WriteServerInfo();
        WritePatchInfo("1.0", {}, "2");
        // With a publisher key the patch information must be signed as well.
        ASSERT_TRUE(key_.Sign(Www("patchinfo.ini")));
    }

    // Runs the installed launcher and returns its exit status; `requests` gets the
    // request lines of its fetches.
    int RunOldLauncher(std::string& requests) const {
        const std::string program = Install("zarn-launcher");
        const std::string output = dir_ / "old_launcher.out";
        char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t child = 0;
        const int error = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) return -1;
        int status = 0;
        const bool exited = ::waitpid(child, &status, 0) == child && WIFEXITED(status);
        requests = ReadFile(output);
        return exited ? WEXITSTATUS(status) : -1;
    }

    MinisignKey key_{dir_.Path()};
};

TEST_F(HandoverTest, NewerLauncherIsVerifiedStartedAndReplacesTheOldOne) {
    WriteConfig("1.0", "1", key_.PublicKey());
    ASSERT_TRUE(key_.Sign(Www("zarn-launcher-new")));
    const std::string newLauncher = ReadFile(ZARN_LAUNCHER);

    std::string requests;
    EXPECT_EQ(RunOldLauncher(requests), 0);
    EXPECT_EQ(LocalLauncher(), "2");
    EXPECT_EQ(requests,
              "GET /patchinfo.ini HTTP/1.1\nGET /patchinfo.ini.minisig HTTP/1.1\n"
              "GET /zarn-launcher-new HTTP/1.1\nGET /zarn-launcher-new.minisig HTTP/1.1\n");

    // The new launcher waits for the old one, copies itself over it, pauses and
    // starts the copy, whose start-up copies the window background.
    const uint64_t deadline = platform::NowMs() + 30000;
    while (platform::NowMs() < deadline &&
           !(PathExists(Install("launcher/tempback.png")) &&
             ReadFile(Install("launcher/tempback.png")) == "background picture")) {
        platform::SleepMs(50);
    }
    EXPECT_EQ(ReadFile(Install("launcher/tempback.png")), "background picture");
    EXPECT_TRUE(ReadFile(Install("zarn-launcher")) == newLauncher);
    EXPECT_NE(std::filesystem::status(Install("zarn-launcher")).permissions() &
                  std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
}

TEST_F(HandoverTest, UnverifiedLauncherIsDeletedAndTheOldOneStays) {
    TempDir otherDir;
    MinisignKey otherKey(otherDir.Path());
    struct Case {
        const char* name;
        bool withKey;
        bool signedByOther;
        bool withSignature;
    };
    const Case cases[] = {
        {"bad signature", true, true, true},
        {"no signature", true, false, false},
        {"no key", false, false, true},
    };
    const std::string oldLauncher = ReadFile(Install("zarn-launcher"));
    for (const Case& c : cases) {
        std::filesystem::remove(Www("zarn-launcher-new.minisig"));
        if (c.withSignature) {
            ASSERT_TRUE((c.signedByOther ? otherKey : key_).Sign(Www("zarn-launcher-new")));
        }
        WriteConfig("1.0", "1", c.withKey ? key_.PublicKey() : std::string());
        std::string requests;
        EXPECT_EQ(RunOldLauncher(requests), 11) << c.name;
        // The new launcher was fetched, and its signature wherever there is a key.
        EXPECT_NE(requests.find("GET /zarn-launcher-new HTTP"), std::string::npos) << requests;
        EXPECT_EQ(requests.find("GET /zarn-launcher-new.minisig") != std::string::npos, c.withKey)
            << requests;
        EXPECT_FALSE(PathExists(Install("launcher/zarn-launcher-new"))) << c.name;
        EXPECT_TRUE(ReadFile(Install("zarn-launcher")) == oldLauncher) << c.name;
        EXPECT_EQ(LocalLauncher(), "1") << c.name;
    }
    EXPECT_FALSE(PathExists(Install("launcher/tempback.png")));
}

}  // namespace
}  // namespace zarn::test
