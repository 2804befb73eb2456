/*
 * Runs zarn-update as a child program against an installation and served files set up by
 * UpdateFixture. It then checks the exit status, output and error text, the installed files and
 * update.log. The game trees 1.0, 1.1 and 1.2 differ in a readme, in archive items and in a second
 * archive, and a patch is built between each neighbouring pair. The tests cover a full two-step
 * update, a lost server, Ctrl-C during retries, a signed launcher replacement and a bad signature,
 * an unattended retry, starting the game, and installations the program refuses.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "archive_builder.h"
#include "child_program.h"
#include "minisign_key.h"
#include "platform/clock.h"
#include "platform/named_lock.h"
#include "update_fixture.h"

namespace zarn::test {
namespace {

// Archive item names use backslashes, and item texts are long runs of one letter ending in the
// version.
const GameTree kVersion10{{{"readme.txt", "version 1.0"}},
                          {{"data/pack.cpk",
                            {{"text\\a.txt", std::string(30000, 'a') + "1.0"},
                             {"textures\\b.dds", std::string(100000, 'b') + "1.0"}}}}};

// 1.1 changes a.txt, keeps b.dds, and adds c.txt and a second archive.
const GameTree kVersion11{{{"readme.txt", "version 1.1"}},
                          {{"data/pack.cpk",
                            {{"text\\a.txt", std::string(30000, 'a') + "1.1"},
                             {"textures\\b.dds", std::string(100000, 'b') + "1.0"},
                             {"text\\c.txt", "new in 1.1"}}},
                           {"data/maps.cpk", {{"maps\\one.map", "map one"}}}}};

// 1.2 grows b.dds to three million bytes, so the second patch is the large one.
const GameTree kVersion12{{{"readme.txt", "version 1.2"}},
                          {{"data/pack.cpk",
                            {{"text\\a.txt", std::string(30000, 'a') + "1.1"},
                             {"textures\\b.dds", std::string(3000000, 'b') + "1.2"},
                             {"text\\c.txt", "new in 1.1"}}},
                           {"data/maps.cpk", {{"maps\\one.map", "map one"}}}}};

struct Result {
    int status;
    std::string out, err;
};

// Fails the test unless every one of `parts` occurs in `text`, in this order.
void ExpectInOrder(const std::string& text, std::initializer_list<std::string> parts) {
    // Each search starts after the previous match, so the parts must appear in order without
    // overlapping.
    size_t at = 0;
    for (const std::string& part : parts) {
        const size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << "'" << part << "' missing after " << at << " in\n"
                                            << text;
        at = found + part.size();
    }
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Searching again from one past each match counts overlapping occurrences too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// zarn-update run as a program against a real nginx, on installations and patches
// built with cpktool.
class ZarnUpdateTest : public UpdateFixture {
  protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        // The program refuses an installation without this table, as the last test shows.
        std::filesystem::copy_file(ScopedTextTable::AssetPath(),
                                   Install("launcher/launcher_table.xml"));
    }

    std::unique_ptr<ChildProgram> Start(std::vector<std::string> arguments) const {
        // --dir comes first, so every run uses the fixture's installation.
        arguments.insert(arguments.begin(), {"--dir", Install()});
        return std::make_unique<ChildProgram>(ZARN_UPDATE, arguments, dir_ / "out.txt",
                                              dir_ / "err.txt");
    }

    Result Run(std::vector<std::string> arguments = {}) const {
        const auto child = Start(std::move(arguments));
        // Waits up to the default 120 s; a time-out gives -1.
        const int status = child->Wait();
        return {status, ReadFile(dir_ / "out.txt"), ReadFile(dir_ / "err.txt")};
    }

    // Versions 1.0, 1.1 and 1.2 with the patches between them, the sections in
    // reverse order; the installation at 1.0.
    void SetUpChain(const std::string& md5Of11 = {}) {
        // Builds the three trees and both patches, writes the server files, then installs 1.0 and
        // records it as the local version.
        BuildTree(dir_ / "v10", kVersion10);
        BuildTree(dir_ / "v11", kVersion11);
        BuildTree(dir_ / "v12", kVersion12);
        const std::string md5 = MakePatch(dir_ / "v10", dir_ / "v11", "p11.cpk");
        const std::string md5Next = MakePatch(dir_ / "v11", dir_ / "v12", "p12.cpk");
        // The 1.1 to 1.2 section comes first, so the program must find patches by version, not by
        // order. A non-empty md5Of11 replaces the real checksum of the first patch.
        WritePatchInfo("1.2", {{"1.1", "1.2", "p12.cpk", md5Next},
                               {"1.0", "1.1", "p11.cpk", md5Of11.empty() ? md5 : md5Of11}});
        WriteServerInfo();
        InstallTree(dir_ / "v10");
        WriteConfig("1.0");
    }

    std::string Item(const std::string& archive, const std::string& inner) const {
        return ReadArchiveItem(Install(archive), inner);
    }
};

TEST_F(ZarnUpdateTest, UpdatesAGameFrom10To12AndShowsItsProgress) {
    SetUpChain();
    const Result result = Run();
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    ExpectInOrder(
        result.out,
        {"Game version: 1.0\n", "Launcher version: 1\n", "Downloading launcher/patchinfo.ini\n",
         "Latest game version: 1.2\n", "Downloading launcher/p11.cpk\n",
         "100% [####################]", "Checking the patch...\n", "Applying the patch...\n",
         "Game version: 1.1\n", "Downloading launcher/p12.cpk\n", "Applying the patch...\n",
         "Game version: 1.2\n", "Downloading launcher/serverinfo.xml\n",
         "The game is up to date.\n"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(LocalGame(), "1.2");
    EXPECT_EQ(ReadFile(Install("readme.txt")), "version 1.2");
    EXPECT_EQ(Item("data/pack.cpk", "text\\a.txt"), std::string(30000, 'a') + "1.1");
    EXPECT_EQ(Item("data/pack.cpk", "textures\\b.dds"), std::string(3000000, 'b') + "1.2");
    EXPECT_EQ(Item("data/maps.cpk", "maps\\one.map"), "map one");
    EXPECT_EQ(ReadFile(Install("launcher/serverinfo_back.xml")), ReadFile(Www("serverinfo.xml")));
    const std::string log = ReadFile(Install("launcher/update.log"));
    ExpectInOrder(log, {"GET /patchinfo.ini ", "download ok", "GET /p11.cpk ", "download ok",
                        "GET /p12.cpk ", "download ok", "GET /serverinfo.xml ", "download ok"});
    // Each of the four requests is stamped, but the first stamp opens the new file, so only three
    // follow a line end.
    EXPECT_EQ(Count(log, "\r\n---- "), 3u);
}

TEST_F(ZarnUpdateTest, ExitsWithTheFailureStatusWhenTheServerIsGone) {
    SetUpChain();
    // Dropping the server leaves nothing to connect to.
    server_.reset();
    // A two-second give-up time ends the run of failing attempts quickly.
    const Result result = Run({"--timeout", "2"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.ends_with("Connecting...\nThe connection failed.\n")) << result.out;
    EXPECT_NE(result.err.find("the update failed"), std::string::npos) << result.err;
    EXPECT_EQ(LocalGame(), "1.0");
}

TEST_F(ZarnUpdateTest, CtrlCStopsTheRunAndExitsWith130) {
    SetUpChain(std::string(32, '0'));  // p11 never matches: downloaded again and again
    const auto child = Start({});
    const uint64_t deadline = platform::NowMs() + 60000;
    // Waits until a second check has started, which shows the patch was fetched again.
    while (Count(ReadFile(dir_ / "out.txt"), "Checking the patch...") < 2 &&
           platform::NowMs() < deadline) {
        platform::SleepMs(20);
    }
    child->Signal(SIGINT);
    // 130 is 128 plus SIGINT's number, 2.
    EXPECT_EQ(child->Wait(), 130);
    const std::string out = ReadFile(dir_ / "out.txt");
    EXPECT_GE(Count(out, "Checking the patch..."), 2u);
    EXPECT_NE(out.find("Interrupted"), std::string::npos) << out;
    // Nothing was applied: there was no apply step, and the version and archive are still 1.0.
    EXPECT_EQ(out.find("Applying the patch..."), std::string::npos) << out;
    EXPECT_EQ(LocalGame(), "1.0");
    EXPECT_EQ(Item("data/pack.cpk", "text\\a.txt"), std::string(30000, 'a') + "1.0");
}

TEST_F(ZarnUpdateTest, ReplacesTheLauncherProgramAndGoesOnWithThePatches) {
    SetUpChain();
    const MinisignKey key(dir_ / "keys");
    ASSERT_FALSE(key.PublicKey().empty());
    // Sets launcher version 1 with the key's public part, so files signed with the key can be
    // checked.
    WriteConfig("1.0", "1", key.PublicKey());
    WriteFile(Install("zarn-launcher"), "old launcher");
    ::chmod(Install("zarn-launcher").c_str(), 0755);
    const std::string newLauncher = "#!/bin/sh\necho new launcher\n";
    WriteFile(Www("zarn-launcher-new"), newLauncher);
    ASSERT_TRUE(key.Sign(Www("zarn-launcher-new")));
    // The patch list offers launcher 2 and is itself signed next.
    WritePatchInfo("1.1", {{"1.0", "1.1", "p11.cpk", ""}}, "2");
    ASSERT_TRUE(key.Sign(Www("patchinfo.ini")));

    const Result result = Run();
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    ExpectInOrder(result.out, {"Launcher version: 1\n", "Latest launcher version: 2\n",
                               "Downloading launcher/zarn-launcher-new\n", "Launcher version: 2\n",
                               "Downloading launcher/p11.cpk\n", "Game version: 1.1\n",
                               "The game is up to date.\n"});
    EXPECT_EQ(ReadFile(Install("zarn-launcher")), newLauncher);
    struct stat info {};
    ASSERT_EQ(::stat(Install("zarn-launcher").c_str(), &info), 0);
    // The new program keeps the 0755 mode of the one it replaced.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_EQ(LocalLauncher(), "2");
    EXPECT_EQ(LocalGame(), "1.1");
    // No temporary file is left behind in the installation.
    for (const auto& entry : std::filesystem::directory_iterator(Install())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
    }
}

TEST_F(ZarnUpdateTest, KeepsTheLauncherWhenItsSignatureIsBad) {
    SetUpChain();
    const MinisignKey key(dir_ / "keys");
    WriteConfig("1.0", "1", key.PublicKey());
    WriteFile(Install("zarn-launcher"), "old launcher");
    WriteFile(Www("zarn-launcher-new"), "something else");
    WriteFile(dir_ / "signed", "what was signed");
    // The signature file holds a valid signature of other content, so the new launcher's check
    // fails.
    ASSERT_TRUE(key.Sign(dir_ / "signed", false, Www("zarn-launcher-new.minisig")));
    WritePatchInfo("1.1", {{"1.0", "1.1", "p11.cpk", ""}}, "2");
    ASSERT_TRUE(key.Sign(Www("patchinfo.ini")));

    const Result result = Run();
    // A bad signature fails the run and changes neither the launcher nor either version.
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.err.find("the update failed"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(Install("zarn-launcher")), "old launcher");
    EXPECT_EQ(LocalLauncher(), "1");
    EXPECT_EQ(LocalGame(), "1.0");
}

TEST_F(ZarnUpdateTest, UnattendedRetryOfAMissingPatchEndsUpToDate) {
    // No patch leads from 0.9. The unattended run answers Retry and still ends up to date, at 0.9.
    WriteConfig("0.9");
    WritePatchInfo("1.2", {});
    WriteServerInfo();
    const Result result = Run({"--yes"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    ExpectInOrder(result.out,
                  {"No patch was found for the installed game version. Retry?\n--yes: Retry\n",
                   "Downloading launcher/serverinfo.xml\n", "The game is up to date.\n"});
    EXPECT_EQ(LocalGame(), "0.9");
}

TEST_F(ZarnUpdateTest, StartsTheGameWithItsArgumentsAndUsualSignals) {
    WriteConfig("1.2");
    WritePatchInfo("1.2", {});
    WriteServerInfo();
    // The "game" is grep: given its arguments, it shows on our output which signals
    // it started with blocked.
    std::filesystem::create_symlink("/bin/grep", Install("game"));
    // Arguments after "--" go to the game, which writes to the same output file. An all-zero
    // SigBlk line means it started with no signal blocked.
    const Result result = Run({"--start-game", "--", "SigBlk", "/proc/self/status"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // The game may write after zarn-update has exited, so the output is polled.
    const uint64_t deadline = platform::NowMs() + 20000;
    std::string out;
    while ((out = ReadFile(dir_ / "out.txt")).find("SigBlk:") == std::string::npos &&
           platform::NowMs() < deadline) {
        platform::SleepMs(20);
    }
    ExpectInOrder(out, {"The game is up to date.\n", "SigBlk:\t0000000000000000\n"});
}

TEST_F(ZarnUpdateTest, RefusesAnInstallationItCannotUse) {
    WriteServerInfo();
    {
        // While this lock is held, zarn-update reports a running launcher and downloads nothing.
        platform::NamedLock launcher("zarn_launcher");  // the window is updating it
        ASSERT_TRUE(launcher.TryAcquire());
        WriteConfig("1.0");
        const Result result = Run();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Warning: The launcher is already running.\n");
        EXPECT_FALSE(PathExists(Install("launcher/patchinfo.ini")));
    }
    // Without launcher.ini, the run fails with exit status 1.
    std::filesystem::remove(Install("launcher/launcher.ini"));
    Result result = Run();
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("launcher/launcher.ini could not be read"), std::string::npos)
        << result.err;

    std::filesystem::remove(Install("launcher/launcher_table.xml"));
    result = Run();
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("launcher/launcher_table.xml could not be loaded"), std::string::npos)
        << result.err;

    result = Run({"--frobnicate"});
    // An unknown option gives status 2 and the usage text.
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("Usage: zarn-update"), std::string::npos);
}

}  // namespace
}  // namespace zarn::test
