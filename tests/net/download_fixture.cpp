/*
 * Test fixture for single downloads: a temporary directory holds a server root and an installation
 * with launcher/, and the installation is the working directory from construction until
 * destruction. Download runs one HttpSocket transfer against the recording window under a
 * one-minute watchdog, and Texts and LoggedRequests read back what that window recorded.
 */
#include "download_fixture.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "platform/program.h"

namespace zarn::test {

// Each byte is the low eight bits of one mt19937 output, so a given seed and size always give the
// same string.
std::string TestBytes(size_t size, uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Fields not set here keep NetTimings' defaults.
NetTimings QuickNetTimings() {
    NetTimings timings;
    timings.socketWaitMs = 20;
    timings.eventWaitMs = 20;
    timings.connectWaits = 25;
    timings.headerSilenceMs = 2000;
    timings.bodySilenceMs = 300;
    timings.retryPauseMs = 50;
    return timings;
}

// serverRoot_ and install_ are built from dir_, which the header declares first, and the old
// working directory is captured before the change below.
DownloadTest::DownloadTest()
    : serverRoot_(dir_ / "server/"),
      install_(dir_ / "install/"),
      previousDirectory_(std::filesystem::current_path().string()) {
    std::filesystem::create_directories(serverRoot_);
    std::filesystem::create_directories(install_ + "launcher");
    EXPECT_TRUE(platform::ChangeDirectory(install_));
}

DownloadTest::~DownloadTest() {
    platform::ChangeDirectory(previousDirectory_);
}

std::string DownloadTest::ServeFile(const std::string& path, const std::string& contents) {
    WriteFile(serverRoot_ + path, contents);
    return contents;
}

std::string DownloadTest::Local(const std::string& name) const {
    return ReadFile(LocalPath(name));
}

std::string DownloadTest::LocalPath(const std::string& name) const {
    return install_ + "launcher/" + name;
}

// The window is set before the download starts so no notice is missed. A watchdog thread waits up
// to a minute for done; if time runs out it records a failure and sets cancel, which lets
// WaitForDownload return.
void DownloadTest::Download(HttpSocket& http, const std::string& url, int allowCache) {
    http.window = &window_;
    http.StartDownload(url, allowCache);
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        // The predicate covers a notify that came before the wait began as well as spurious
        // wake-ups.
        if (!ended.wait_for(lock, std::chrono::minutes(1), [&] { return done; })) {
            ADD_FAILURE() << "the download did not end within a minute";
            http.cancel = 1;
        }
    });
    http.WaitForDownload();
    {
        // done is set under the mutex before the notify, so the watchdog cannot miss it and wait
        // out the full minute.
        std::lock_guard lock(mutex);
        done = true;
    }
    ended.notify_all();
    watchdog.join();
}

std::vector<std::string> DownloadTest::Texts(Notification id) const {
    std::vector<std::string> texts;
    for (const Notice& notice : window_.Of(id)) texts.push_back(notice.text);
    return texts;
}

// Keeps log lines that begin with "GET ", in the order they were logged.
std::vector<std::string> DownloadTest::LoggedRequests() const {
    std::vector<std::string> requests;
    for (const std::string& text : Texts(WM_LOG_TEXT)) {
        if (text.rfind("GET ", 0) == 0) requests.push_back(text);
    }
    return requests;
}

}  // namespace zarn::test
