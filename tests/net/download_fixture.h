#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net/http_socket.h"
#include "platform/prompter.h"
#include "recording_report_window.h"
#include "scripted_prompter.h"
#include "temp_dir.h"
#include "text_table_fixture.h"

namespace zarn::test {

// Bytes that look random, the same for the same seed.
std::string TestBytes(size_t size, uint32_t seed);

// Timings short enough for tests that break connections on purpose.
NetTimings QuickNetTimings();

// A download's surroundings: a server root and an installation directory
// (with "launcher/") that is the working directory for the test's duration,
// the text table, a recording window and a scripted prompter.
class DownloadTest : public testing::Test {
  protected:
    DownloadTest();
    ~DownloadTest() override;

    // Writes a file under the server root; returns its contents.
    std::string ServeFile(const std::string& path, const std::string& contents);
    // The downloaded file as the task leaves it under "launcher/".
    std::string Local(const std::string& name) const;
    std::string LocalPath(const std::string& name) const;

    // Runs one download and waits for its thread. A download that takes more
    // than a minute is cancelled, so a hang fails the test instead of the suite.
    void Download(HttpSocket& http, const std::string& url, int allowCache = 0);

    std::vector<std::string> Texts(Notification id) const;
    // The requests the task logged, in order.
    std::vector<std::string> LoggedRequests() const;

    TempDir dir_;
    const std::string serverRoot_;
    const std::string install_;
    ScopedTextTable table_;
    RecordingReportWindow window_;
    ScriptedPrompter prompter_;
    platform::ScopedPrompter promptScope_{prompter_};

  private:
    std::string previousDirectory_;
};

}  // namespace zarn::test
