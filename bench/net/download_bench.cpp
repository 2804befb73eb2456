// Throughput of the download task against curl on the same 1 GiB file from a
// loopback nginx (median of several runs each, alternating), and the time the
// task takes to finish when the local file is already complete.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "net/http_socket.h"
#include "nginx_server.h"
#include "platform/file.h"
#include "platform/program.h"
#include "temp_dir.h"
#include "timing.h"

namespace {

using zarn::HttpSocket;
using zarn::bench::Median;
using zarn::bench::Seconds;
using zarn::platform::File;

constexpr int64_t kFileSize = int64_t{1} << 30;
constexpr size_t kPatternSize = 1 << 20;
constexpr int kCompleteRuns = 21;

// Fills the 1 GiB file by writing one 1 MiB pattern 1,024 times at successive offsets, changing
// only its first byte each time; any failed write returns false.
bool WriteServedFile(const std::string& path) {
    File file = File::Open(path, File::Mode::kCreate);
    std::string pattern(kPatternSize, '\0');
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>((i * 131) >> 3);
    for (int64_t at = 0; at < kFileSize; at += static_cast<int64_t>(kPatternSize)) {
        pattern[0] = static_cast<char>(at >> 20);  // no two megabytes alike
        if (!file.WriteFullyAt(pattern.data(), pattern.size(), static_cast<uint64_t>(at))) {
            return false;
        }
    }
    return true;
}

bool TaskDownload(const std::string& url) {
    HttpSocket http;
    http.StartDownload(url, 0);
    http.WaitForDownload();
    // Success needs the task to report itself finished and its offset to reach the full 1 GiB.
    return http.finished == 1 && http.offset == kFileSize;
}

bool CurlDownload(const std::string& url, const std::string& output) {
    const char* const argv[] = {"curl", "-s", "-o", output.c_str(), url.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawnp looks curl up on PATH; a spawn failure counts as a failed run.
    if (::posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
        0) {
        return false;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Success needs a normal exit with status 0 and an output file of exactly 1 GiB.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::filesystem::file_size(output) == static_cast<uintmax_t>(kFileSize);
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric or zero argument still gives one run; without an argument there are five.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    zarn::test::TempDir work;
    const std::string root = work / "www/";
    const std::string install = work / "install/";
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(install + "launcher");
    if (!WriteServedFile(root + "big.bin")) {
        std::fprintf(stderr, "cannot write the 1 GiB file under %s\n", root.c_str());
        return 1;
    }
    zarn::test::NginxServer nginx(root);
    if (!nginx.Running()) {
        std::fprintf(stderr, "nginx did not start:\n%s\n", nginx.ErrorLog().c_str());
        return 1;
    }
    // Relative paths now resolve under install; main removes taskOutput and curlOutput before
    // every timed turn, so each download starts without a local file.
    zarn::platform::ChangeDirectory(install);
    const std::string url = nginx.Url("/big.bin");
    const std::string taskOutput = install + "launcher/big.bin";
    const std::string curlOutput = install + "curl.bin";

    bool ok = true;
    std::vector<double> task, curl;
    for (int run = 0; run < runs; ++run) {
        // Alternate which goes first, so neither always finds a warmer machine.
        for (int turn = 0; turn < 2; ++turn) {
            std::filesystem::remove(taskOutput);
            std::filesystem::remove(curlOutput);
            // (turn + run) % 2 picks the order: run 0 times the task first, run 1 times curl
            // first, and so on.
            if ((turn + run) % 2 == 0) {
                task.push_back(Seconds([&] { return TaskDownload(url); }, ok));
            } else {
                curl.push_back(Seconds([&] { return CurlDownload(url, curlOutput); }, ok));
            }
        }
    }
    // The local file is complete now: each run only learns that from the server.
    std::filesystem::remove(curlOutput);
    // Untimed: when the last turn was curl, its removal deleted the task's file, so this download
    // makes the local file complete before the timed runs; a failure here also marks the benchmark
    // failed.
    if (!TaskDownload(url)) ok = false;
    std::vector<double> complete;
    for (int run = 0; run < kCompleteRuns; ++run) {
        complete.push_back(Seconds([&] { return TaskDownload(url); }, ok));
    }
    if (!ok) {
        std::fprintf(stderr, "a download failed\n");
        return 1;
    }
    const double mib = static_cast<double>(kFileSize) / (1 << 20);
    // Median takes the element at size / 2 of the sorted values, the upper middle one for an even
    // count.
    const double taskSeconds = Median(task), curlSeconds = Median(curl);
    std::printf("1 GiB from nginx on loopback, median of %d runs each\n", runs);
    std::printf("  DownloadTask   %7.3f s  %8.1f MiB/s\n", taskSeconds, mib / taskSeconds);
    std::printf("  curl -o        %7.3f s  %8.1f MiB/s\n", curlSeconds, mib / curlSeconds);
    // curl's time over the task's, so a value above 1 means the task was faster.
    std::printf("  throughput ratio DownloadTask/curl: %.2f\n", curlSeconds / taskSeconds);
    std::printf("complete local file, median of %d runs: %.2f ms (slowest %.2f ms)\n",
                kCompleteRuns, Median(complete) * 1000,
                *std::max_element(complete.begin(), complete.end()) * 1000);
    return 0;
}
