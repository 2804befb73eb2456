#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nginx_server.h"
#include "recording_report_window.h"
#include "temp_dir.h"
#include "text_table_fixture.h"
#include "update/process.h"

namespace zarn::test {

// What an installation or a game version holds: plain files by '/'-path, and
// game archives by '/'-path with their items by '\'-path.
struct GameTree {
    std::map<std::string, std::string> files;
    std::map<std::string, std::map<std::string, std::string>> archives;
};

// An installation directory (the working directory during a test) and an update
// server: a real nginx on 127.0.0.1 serving `www`. Game versions are built with
// cpktool; patches with `cpktool mkpatch`. Named locks live in a directory of the
// test's own, so parallel tests never share "zarn_client".
class UpdateFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string Install(const std::string& path = {}) const { return install_ + path; }
    std::string Www(const std::string& path = {}) const { return www_ + path; }
    std::string Url(const std::string& path) const { return server_->Url("/" + path); }

    // Writes launcher/launcher.ini pointing at the server's patchinfo.ini,
    // serverinfo.xml and zarn-launcher-new.
    void WriteConfig(const std::string& localGame, const std::string& localLauncher = "1",
                     const std::string& publisherKey = {}) const;
    // The server's patch information: [version] and the given patch sections, in
    // the order given (N counts from 0).
    struct PatchSection {
        std::string from, to, file, md5;
    };
    void WritePatchInfo(const std::string& latestGame, const std::vector<PatchSection>& patches,
                        const std::string& latestLauncher = "1") const;
    void WriteServerInfo() const;

    // Builds the tree of a game version under `directory` with cpktool.
    void BuildTree(const std::string& directory, const GameTree& tree) const;
    // `cpktool mkpatch` of two trees into www/`file`; returns the patch's MD5.
    std::string MakePatch(const std::string& oldTree, const std::string& newTree,
                          const std::string& file) const;
    // Copies a built tree into the installation.
    void InstallTree(const std::string& tree) const;

    std::unique_ptr<Process> NewProcess() const;
    // Starts the run and waits for its end; Run's result.
    int RunToEnd(Process& process, ReportWindow& window) const;

    // The objects of the GET requests the run made, in order.
    std::vector<std::string> Requests(const RecordingReportWindow& window) const;
    std::string LocalGame() const;
    std::string LocalLauncher() const;

    ScopedTextTable table_;
    TempDir dir_;
    TempDir locks_;
    std::string install_ = dir_ / "install/";
    std::string www_ = dir_ / "www/";
    std::unique_ptr<NginxServer> server_;
    std::filesystem::path previous_;
    std::string previousRuntimeDir_;
};

// Runs cpktool; false (with the failure added to the test) when it fails.
bool Cpktool(const std::vector<std::string>& arguments);

}  // namespace zarn::test
