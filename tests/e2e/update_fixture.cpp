/*
 * Sets up each update test with a private lock directory in XDG_RUNTIME_DIR, an install and a www
 * directory, nginx serving www, and the working directory moved into install; TearDown puts the
 * directory and the variable back. Url depends on server_, so it only works once SetUp has run.
 * The writers produce launcher.ini, patchinfo.ini and serverinfo.xml. BuildTree and MakePatch call
 * cpktool, and the readers take the results back from launcher.ini and from the run's log notices.
 */
#include "update_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "cpktool_runner.h"
#include "platform/profile.h"
#include "platform/program.h"
#include "util/md5.h"

namespace zarn::test {
namespace {

// Turns archive item paths into disk paths, so "a\b\c.txt" becomes "a/b/c.txt" and lands in nested
// directories.
std::string DiskPath(std::string innerPath) {
    for (char& c : innerPath) {
        if (c == '\\') c = '/';
    }
    return innerPath;
}

}  // namespace

bool Cpktool(const std::vector<std::string>& arguments) {
    std::string output;
    const int status = RunCpktool(arguments, &output);
    // EXPECT rather than ASSERT: the failure and cpktool's output are recorded, and the caller
    // carries on.
    EXPECT_EQ(status, 0) << output;
    return status == 0;
}

void UpdateFixture::SetUp() {
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    // Saved so that TearDown can restore it.
    previousRuntimeDir_ = runtimeDir != nullptr ? runtimeDir : "";
    ::setenv("XDG_RUNTIME_DIR", locks_.Path().c_str(), 1);
    // install_ ends with '/', so plain concatenation gives install/launcher.
    std::filesystem::create_directories(install_ + "launcher");
    std::filesystem::create_directories(www_);
    server_ = std::make_unique<NginxServer>(www_);
    ASSERT_TRUE(server_->Running()) << server_->ErrorLog();
    previous_ = std::filesystem::current_path();
    // Relative paths used by the code under test now resolve inside install.
    ASSERT_TRUE(platform::ChangeDirectory(install_));
}

void UpdateFixture::TearDown() {
    // Goes back first so the process does not stay inside the temporary tree.
    std::filesystem::current_path(previous_);
    if (previousRuntimeDir_.empty()) {
        ::unsetenv("XDG_RUNTIME_DIR");
    } else {
        ::setenv("XDG_RUNTIME_DIR", previousRuntimeDir_.c_str(), 1);
    }
}

void UpdateFixture::WriteConfig(const std::string& localGame, const std::string& localLauncher,
                                const std::string& publisherKey) const {
    std::string ini = "[Launcher]\nPatchInfo=" + Url("patchinfo.ini") +
                      "\nServerInfo=" + Url("serverinfo.xml") +
                      "\nNewLauncher=" + Url("zarn-launcher-new") + "\nGameExe=game\n" +
                      "LocalLauncher=" + localLauncher + "\nLocalGame=" + localGame + "\n";
    // An empty key writes no PublisherKey line at all, which is how a run without a key is set up.
    if (!publisherKey.empty()) ini += "PublisherKey=" + publisherKey + "\n";
    WriteFile(install_ + "launcher/launcher.ini", ini);
}

void UpdateFixture::WritePatchInfo(const std::string& latestGame,
                                   const std::vector<PatchSection>& patches,
                                   const std::string& latestLauncher) const {
    std::string ini =
        "[version]\nlatest_launch=" + latestLauncher + "\nlatest_game=" + latestGame + "\n";
    for (size_t i = 0; i < patches.size(); ++i) {
        // Sections are numbered from 0 in the order given. The url is built through Url, so it
        // carries the server's address.
        ini += "[patch_" + std::to_string(i) + "]\nfrom=" + patches[i].from +
               "\nto=" + patches[i].to + "\nurl=" + Url(patches[i].file) +
               "\nmd5=" + patches[i].md5 + "\n";
    }
    WriteFile(www_ + "patchinfo.ini", ini);
}

void UpdateFixture::WriteServerInfo() const {
    WriteFile(www_ + "serverinfo.xml", "<servers><server name=\"one\"/></servers>\n");
}

void UpdateFixture::BuildTree(const std::string& directory, const GameTree& tree) const {
    // Clearing first removes files left by an earlier build of the same directory.
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    for (const auto& [path, content] : tree.files) WriteFile(directory + "/" + path, content);
    for (const auto& [archive, items] : tree.archives) {
        // Items are staged in a sibling "<directory>.items" tree so they are not part of what
        // InstallTree copies. For directory v1 and archive data/x.cpk, the source is
        // v1.items/data/x.cpk and the target is v1/data/x.cpk.
        const std::string source = directory + ".items/" + archive;
        for (const auto& [inner, content] : items)
            WriteFile(source + "/" + DiskPath(inner), content);
        const std::string target = directory + "/" + archive;
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        Cpktool({"add", target, source, "--lzo"});
    }
}

std::string UpdateFixture::MakePatch(const std::string& oldTree, const std::string& newTree,
                                     const std::string& file) const {
    // Removed first so that, if mkpatch fails, the hash finds no file instead of an old patch.
    std::filesystem::remove(www_ + file);
    Cpktool({"mkpatch", oldTree, newTree, www_ + file});
    Md5Digest digest;
    EXPECT_TRUE(Md5File(www_ + file, digest));
    return Md5Hex(digest);
}

void UpdateFixture::InstallTree(const std::string& tree) const {
    // Existing files are overwritten; files present only in the installation stay.
    std::filesystem::copy(tree, install_,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

std::unique_ptr<Process> UpdateFixture::NewProcess() const {
    return std::make_unique<Process>(install_);
}

int UpdateFixture::RunToEnd(Process& process, ReportWindow& window) const {
    // Start must return 1, but WaitForRun's result is returned either way.
    EXPECT_EQ(process.Start(&window), 1);
    return process.WaitForRun();
}

std::vector<std::string> UpdateFixture::Requests(const RecordingReportWindow& window) const {
    std::vector<std::string> objects;
    for (const Notice& notice : window.Of(WM_LOG_TEXT)) {
        if (notice.text.rfind("GET ", 0) != 0) continue;
        // Takes the text between "GET " and the next space, so "GET /patchinfo.ini HTTP/1.1"
        // yields "/patchinfo.ini". When there is no space, the rest of the line is taken.
        const size_t end = notice.text.find(' ', 4);
        objects.push_back(notice.text.substr(4, end - 4));
    }
    return objects;
}

std::string UpdateFixture::LocalGame() const {
    // Read from the launcher.ini that the run itself rewrites.
    return platform::ReadProfileString(install_ + "launcher/launcher.ini", "Launcher", "LocalGame");
}

std::string UpdateFixture::LocalLauncher() const {
    return platform::ReadProfileString(install_ + "launcher/launcher.ini", "Launcher",
                                       "LocalLauncher");
}

}  // namespace zarn::test
