#include "update/install_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/program.h"
#include "temp_dir.h"

namespace zarn {
namespace {

using test::TempDir;
using test::WriteFile;

// Runs each case with an installation as the working directory, next to a
// directory outside it that symbolic links inside may point at.
class InstallPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(install_);
        std::filesystem::create_directories(outside_);
        std::filesystem::create_directories(install_ + "/data/inner");
        std::filesystem::create_symlink(outside_, install_ + "/data/away");
        std::filesystem::create_symlink(install_ + "/data/inner", install_ + "/data/within");
        std::filesystem::create_symlink(outside_ + "/nothing-yet", install_ + "/dangling");
        std::filesystem::create_symlink(outside_ + "/game.cpk", install_ + "/game.cpk");
        WriteFile(outside_ + "/game.cpk", "archive");
        previous_ = std::filesystem::current_path();
        ASSERT_TRUE(platform::ChangeDirectory(install_));
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    TempDir dir_;
    std::string install_ = dir_ / "install";
    std::string outside_ = dir_ / "outside";
    std::filesystem::path previous_;
};

TEST_F(InstallPathTest, ConvertsPathsThatStayInside) {
    const std::pair<const char*, const char*> cases[] = {
        {"bin\\tool.dll", "bin/tool.dll"},
        {"data\\pack.cpk", "data/pack.cpk"},
        {"data\\inner\\new\\deeper.txt", "data/inner/new/deeper.txt"},
        {"data\\within\\x.txt", "data/within/x.txt"},  // a link that stays inside
        {"readme..txt", "readme..txt"},                // dots inside a name are fine
    };
    for (const auto& [archivePath, expected] : cases) {
        std::string diskPath;
        EXPECT_TRUE(InstallPathFor(archivePath, diskPath)) << archivePath;
        EXPECT_EQ(diskPath, expected);
    }
}

TEST_F(InstallPathTest, RefusesPathsThatLeaveTheInstallation) {
    const char* cases[] = {
        "",
        "..\\..\\outside.txt",
        "data\\..\\..\\outside.txt",
        "data/../../outside.txt",
        "..",
        "\\etc\\passwd",
        "/etc/passwd",
        "C:\\Windows\\system.ini",
        "c:relative.txt",
        "data\\.\\a.txt",           // no empty or "." components either
        "data\\away\\planted.txt",  // through a link to a directory outside
        "data\\away\\new\\deep.txt",
        "dangling",  // a link to nothing would be created outside
        "game.cpk",  // a link to an archive outside
    };
    for (const char* archivePath : cases) {
        std::string diskPath = "unchanged";
        EXPECT_FALSE(InstallPathFor(archivePath, diskPath)) << archivePath;
        EXPECT_EQ(diskPath, "unchanged");
    }
}

}  // namespace
}  // namespace zarn
