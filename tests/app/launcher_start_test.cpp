// Start-up of the real zarn-launcher program: single instance, missing text table,
// and the hand-over between two real processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/handover_descriptor.h"
#include "platform/named_lock.h"
#include "platform/spawn.h"
#include "temp_dir.h"
#include "text_table_fixture.h"

namespace zarn {
namespace {

using test::PathExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class LauncherStart : public testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);  // private locks
    }
    // An installation: the launcher program and, when asked, its text table.
    std::string Install(const std::string& directory, bool withTable) {
        std::filesystem::create_directories(directory + "launcher");
        std::filesystem::copy_file(ZARN_LAUNCHER_BINARY, directory + "zarn-launcher");
        if (withTable) {
            std::filesystem::copy_file(test::ScopedTextTable::AssetPath(),
                                       directory + "launcher/launcher_table.xml");
        }
        return directory + "zarn-launcher";
    }
    // Runs the program without a terminal (its boxes go to stderr) and returns stderr.
    std::string RunDetached(const std::string& program) {
        const std::string errors = runtime / "stderr.txt";
        const pid_t child = fork();
        if (child == 0) {
            setsid();
            freopen(errors.c_str(), "w", stderr);
            execl(program.c_str(), program.c_str(), nullptr);
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return ReadFile(errors);
    }

    TempDir runtime;
    TempDir install;
};

TEST_F(LauncherStart, SecondLauncherShowsAlreadyRunning) {
    const std::string program = Install(install.Path(), true);
    platform::NamedLock first("zarn_launcher");
    ASSERT_TRUE(first.TryAcquire());
    const std::string shown = RunDetached(program);
    EXPECT_NE(shown.find("Warning\nThe launcher is already running."), std::string::npos) << shown;
}

TEST_F(LauncherStart, MissingTableIsReportedBeforeTheLock) {
    const std::string program = Install(install.Path(), false);
    platform::NamedLock first("zarn_launcher");
    ASSERT_TRUE(first.TryAcquire());
    const std::string shown = RunDetached(program);
    EXPECT_NE(shown.find("Error\nFile: launcher\\launcher_table.xml could not found!"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("already running"), std::string::npos);
}

TEST_F(LauncherStart, NormalStartCopiesTheBackgroundAndTakesTheLock) {
    const std::string program = Install(install.Path(), true);
    WriteFile(install / "launcher/background.png", "PNG bytes");
    const std::string shown = RunDetached(program);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(ReadFile(install / "launcher/tempback.png"), "PNG bytes");
}

// The old launcher passes its process descriptor down and ends; the new one waits
// for that, copies itself over the old program and starts the copy, which does a
// normal start (seen by the background copy it makes).
TEST_F(LauncherStart, HandoverBetweenTwoProcesses) {
    TempDir fresh;
    const std::string newProgram = Install(fresh.Path(), true);
    std::filesystem::create_directories(install / "launcher");
    std::filesystem::copy_file(test::ScopedTextTable::AssetPath(),
                               install / "launcher/launcher_table.xml");
    const std::string oldProgram = install / "zarn-launcher";
    WriteFile(oldProgram, "old launcher");
    const std::string oldSawItself = runtime / "old-saw";

    const pid_t oldLauncher = fork();
    if (oldLauncher == 0) {
        const int descriptor = platform::OpenOwnProcessDescriptor();
        platform::SpawnProgram(newProgram, {oldProgram + "," + std::to_string(descriptor)},
                               fresh.Path());
        platform::SleepMs(500);  // the successor must not touch the program before we end
        WriteFile(oldSawItself, ReadFile(oldProgram));
        _exit(0);
    }
    waitpid(oldLauncher, nullptr, 0);

    const uint64_t deadline = platform::NowMs() + 30000;
    while (!PathExists(install / "launcher/tempback.png") && platform::NowMs() < deadline) {
        platform::SleepMs(50);
    }
    EXPECT_TRUE(PathExists(install / "launcher/tempback.png"));
    EXPECT_EQ(ReadFile(oldSawItself), "old launcher");
    EXPECT_EQ(ReadFile(oldProgram), ReadFile(newProgram));
    EXPECT_NE(
        std::filesystem::status(oldProgram).permissions() & std::filesystem::perms::owner_exec,
        std::filesystem::perms::none);
}

}  // namespace
}  // namespace zarn
