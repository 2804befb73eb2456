// The download task against the fault-injecting loopback server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "closed_port.h"
#include "download_fixture.h"
#include "fault_http_server.h"
#include "net/key_text.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace zarn::test {
namespace {

// server_ and http_ follow the base members, so serverRoot_ exists when the server is built on it.
class FaultDownloadTest : public DownloadTest {
  protected:
    // Names of everything in the installation directory, "launcher/..." included.
    std::vector<std::string> InstallContents() const {
        // Paths are made relative to the installation and sorted, so comparisons do not depend on
        // directory iteration order.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(install_)) {
            names.push_back(std::filesystem::relative(entry.path(), install_).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // True when any logged text contains part as a substring.
    bool Logged(const std::string& part) const {
        for (const std::string& text : Texts(WM_LOG_TEXT)) {
            if (text.find(part) != std::string::npos) return true;
        }
        return false;
    }

    FaultHttpServer server_{serverRoot_};
    HttpSocket http_{QuickNetTimings()};
};

TEST_F(FaultDownloadTest, MovesPastUnreachableAddressesToTheOneThatAnswers) {
    const std::string data = ServeFile("file.bin", TestBytes(100000, 1));
    ClosedPort first, second;
    // Blanks around addresses and an empty item between commas are ignored; the two closed ports
    // are tried before the live server.
    Download(http_, first.Url("/file.bin") + ", " + second.Url("/file.bin") + " ,," +
                        server_.Url("/file.bin"));

    EXPECT_EQ(http_.finished, 1);
    EXPECT_EQ(Local("file.bin"), data);
    EXPECT_EQ(http_.localPath, "launcher/file.bin");
    // Each of the three addresses logs a GET, including the two that never connected, while the
    // server sees only one request.
    EXPECT_EQ(LoggedRequests().size(), 3u);
    const std::string tryConnect = KeyText("TryConnect");
    const std::string connectFail = KeyText("ConnectFail");
    // Each closed port costs one TryConnect and one ConnectFail status; the third try connects,
    // and the download status names the local path.
    EXPECT_EQ(Texts(WM_STATUS_TEXT),
              (std::vector<std::string>{tryConnect, connectFail, tryConnect, connectFail,
                                        tryConnect, "Downloading launcher/file.bin"}));
    EXPECT_EQ(Texts(WM_LOG_TEXT).back(), "download ok\r\n");
    EXPECT_EQ(server_.Requests().size(), 1u);
}

// where points to a FaultScript field, so one loop can set either the drop or the stall offset.
struct BreakCase {
    const char* name;
    int64_t FaultScript::*where;
};

TEST_F(FaultDownloadTest, ResumesAfterADropOrAStallWithTheRightRange) {
    const BreakCase cases[] = {{"drop", &FaultScript::dropAfter},
                               {"stall", &FaultScript::stallAfter}};
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".bin";
        const std::string data = ServeFile(name, TestBytes(512 * 1024, 2));
        FaultScript script;
        // 512 KiB served in 16 KiB steps every 5 ms, broken at 256 KiB.
        script.paceBytes = 16384;
        script.paceDelayMs = 5;
        script.*c.where = 256 * 1024;
        server_.Push(script);
        // The server is shared by both cases, so the request count is taken before each one.
        const size_t before = server_.Requests().size();
        HttpSocket http(QuickNetTimings());
        Download(http, server_.Url("/" + name));

        EXPECT_EQ(http.finished, 1);
        EXPECT_EQ(Local(name), data);
        const std::vector<std::string> statuses = Texts(WM_STATUS_TEXT);
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), KeyText("AbnormalDisconnect")),
                  statuses.end());
        const std::vector<std::string> requests = server_.Requests();
        ASSERT_EQ(requests.size(), before + 2);
        // The first request asks for the whole file; the second resumes with a Range.
        EXPECT_EQ(requests[before].find("Range:"), std::string::npos);
        const size_t range = requests[before + 1].find("\r\nRange: bytes=");
        ASSERT_NE(range, std::string::npos);
        // 15 is the length of "\r\nRange: bytes="; stoll reads the digits up to the '-', so
        // "bytes=131072-" gives 131072.
        const int64_t resumedAt = std::stoll(requests[before + 1].substr(range + 15));
        EXPECT_GT(resumedAt, 0);
        // The resume point cannot pass the break point, since no byte after 256 KiB was sent
        // before the break.
        EXPECT_LE(resumedAt, 256 * 1024);
        EXPECT_EQ(LoggedRequests().back(), requests[before + 1]);
    }
}

TEST_F(FaultDownloadTest, ACompleteLocalFileEndsWithoutWriting) {
    const struct {
        const char* name;
        int status;  // 0: the server's own 416 naming the size; 416: a bare 416
    } cases[] = {{"own416.bin", 0}, {"bare416.bin", 416}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = ServeFile(c.name, TestBytes(70000, 3));
        // The local copy is already complete at 70000 bytes.
        WriteFile(LocalPath(c.name), data);
        const auto written = std::filesystem::last_write_time(LocalPath(c.name));
        FaultScript script;
        script.status = c.status;
        server_.Push(script);
        HttpSocket http(QuickNetTimings());
        Download(http, server_.Url(std::string("/") + c.name));

        EXPECT_EQ(http.finished, 1);
        EXPECT_EQ(Local(c.name), data);
        // The file keeps its modification time: nothing was written, though the request asked for
        // bytes=70000-.
        EXPECT_EQ(std::filesystem::last_write_time(LocalPath(c.name)), written);
        EXPECT_NE(server_.Requests().back().find("\r\nRange: bytes=70000-\r\n"), std::string::npos);
        EXPECT_EQ(Texts(WM_LOG_TEXT).back(), "download ok\r\n");
    }
}

struct BadAnswerCase {
    const char* name;
    FaultScript script;
    std::string logged;  // a log line the failed attempt leaves; empty: only the header
};

TEST_F(FaultDownloadTest, ABadAnswerFailsTheAttemptAndTheNextAddressDelivers) {
    const std::string data = ServeFile("file.bin", TestBytes(50000, 4));
    const std::string url = server_.Url("/file.bin");
    FaultScript chunked, noLength, notFound, serverError, longLine, negative, absurd, https,
        noBlank, noName;
    chunked.chunked = true;
    noLength.omitLength = true;
    notFound.status = 404;
    serverError.status = 500;
    longLine.extraHeaders = {"X-Long: " + std::string(3000, 'x')};
    negative.omitLength = true;
    negative.extraHeaders = {"Content-Length: -5"};
    absurd.omitLength = true;
    // The expected log shows an oversized length reported as the int64 maximum.
    absurd.extraHeaders = {"Content-Length: 99999999999999999999"};
    https.redirectTo = "https://127.0.0.1/file.bin";
    noBlank.redirectTo = url;
    // A Location without a blank after the colon: the expected log shows the address read from one
    // character past the colon, so http becomes ttp.
    noBlank.blankAfterColon = false;
    noName.redirectTo = server_.Url("/dir/");
    const BadAnswerCase cases[] = {
        {"chunked", chunked, ""},
        {"no length", noLength, ""},
        {"404", notFound, ""},
        {"500", serverError, ""},
        {"header line too long", longLine, "response header longer than 2047 bytes"},
        {"negative size", negative, "impossible size: -5"},
        {"absurd size", absurd, "impossible size: 9223372036854775807"},
        {"redirect to https", https, "redirect to https://127.0.0.1/file.bin not followed"},
        {"redirect without blank", noBlank, "redirect to ttp://127.0.0.1"},
        {"redirect to no file name", noName, "no usable file name"},
    };
    for (const BadAnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(LocalPath("file.bin"));
        // One fault script is queued per case; the URL is listed twice and the second attempt gets
        // an ordinary answer.
        server_.Push(c.script);
        const size_t before = server_.Requests().size();
        HttpSocket http(QuickNetTimings());
        Download(http, url + "," + url);

        EXPECT_EQ(http.finished, 1);
        EXPECT_EQ(Local("file.bin"), data);
        // Both attempts reach the server, and only the delivered file remains: a failed attempt
        // leaves nothing else in the installation.
        EXPECT_EQ(server_.Requests().size(), before + 2);
        if (!c.logged.empty()) {
            EXPECT_TRUE(Logged(c.logged));
        }
        EXPECT_EQ(InstallContents(), (std::vector<std::string>{"launcher", "launcher/file.bin"}));
    }
}

TEST_F(FaultDownloadTest, AnErrorPageAsLongAsTheLocalFileIsNoCompleteFile) {
    const std::string data = ServeFile("file.bin", TestBytes(30000, 14));
    const std::string errorPage = "Not Found\n";  // what the fault server's 404 carries
    // The local file is exactly as long as the 404 body, so a length comparison alone would take
    // the error page for the rest of the file; a second request completes it instead.
    WriteFile(LocalPath("file.bin"), data.substr(0, errorPage.size()));
    FaultScript notFound;
    notFound.status = 404;
    server_.Push(notFound);
    Download(http_, server_.Url("/file.bin"));

    EXPECT_EQ(http_.finished, 1);
    EXPECT_EQ(Local("file.bin"), data);
    EXPECT_EQ(server_.Requests().size(), 2u);
}

TEST_F(FaultDownloadTest, ALocalFileThatCannotBeWrittenEndsTheTask) {
    ServeFile("file.bin", TestBytes(30000, 15));
    const struct {
        const char* name;
        void (*block)(const std::string& path);
    } cases[] = {
        {"a directory in the way",
         [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"a full disk",
         [](const std::string& path) { std::filesystem::create_symlink("/dev/full", path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(LocalPath("file.bin"));
        // /dev/full fails every write, and a directory cannot be written as the file; either way
        // the task ends unfinished with WriteFail as the last status.
        c.block(LocalPath("file.bin"));
        HttpSocket http(QuickNetTimings());
        Download(http, server_.Url("/file.bin"));

        EXPECT_EQ(http.finished, 0);
        EXPECT_EQ(Texts(WM_STATUS_TEXT).back(), KeyText("WriteFail"));
    }
}

TEST_F(FaultDownloadTest, AddressesThatCannotBeFetchedAreSkippedWithAReason) {
    const std::string data = ServeFile("file.bin", TestBytes(20000, 5));
    const struct {
        std::string address;
        std::string logged;
    } cases[] = {
        {server_.Url("/"), "no usable file name"},
        {server_.Url("/dir/."), "no usable file name"},
        {server_.Url("/dir/.."), "no usable file name"},
        {"ftp://127.0.0.1/file.bin", "not an http address"},
        {server_.Url("/" + std::string(3000, 'a')), "would be longer than 2047 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.substr(0, 60));
        std::filesystem::remove(LocalPath("file.bin"));
        const size_t before = server_.Requests().size();
        HttpSocket http(QuickNetTimings());
        Download(http, c.address + "," + server_.Url("/file.bin"));

        EXPECT_EQ(http.finished, 1);
        EXPECT_EQ(Local("file.bin"), data);
        EXPECT_TRUE(Logged(c.logged));
        // Unusable addresses are refused before any connection, so only the working address
        // reaches the server.
        EXPECT_EQ(server_.Requests().size(), before + 1);
        EXPECT_EQ(InstallContents(), (std::vector<std::string>{"launcher", "launcher/file.bin"}));
    }
}

TEST_F(FaultDownloadTest, ARedirectFetchesTheLowerCasedTarget) {
    const std::string data = ServeFile("dir/file.bin", TestBytes(30000, 6));
    FaultScript redirect;
    // The redirect target is mixed case while the server stores dir/file.bin in lower case, so the
    // follow-up request and the local name must be lower-cased.
    redirect.redirectTo = server_.Url("/Dir/File.BIN");
    server_.Push(redirect);
    Download(http_, server_.Url("/start"));

    EXPECT_EQ(http_.finished, 1);
    EXPECT_EQ(http_.localPath, "launcher/file.bin");
    EXPECT_EQ(Local("file.bin"), data);
    const std::vector<std::string> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].rfind("GET /dir/file.bin HTTP/1.1\r\n", 0), 0u);
}

TEST_F(FaultDownloadTest, HeadersThatArriveSlowlyOrRunLongStillDeliverTheFile) {
    FaultScript slow, longHeader;
    // 30 ms pass between header lines.
    slow.headerLineDelayMs = 30;
    // Thirty extra lines of 62 or 63 bytes each, about 1.9 KB of header, with every line far below
    // the 2047-byte limit.
    for (int line = 0; line < 30; ++line) {
        longHeader.extraHeaders.push_back("X-Filler-" + std::to_string(line) + ": " +
                                          std::string(50, 'f'));
    }
    const struct {
        const char* name;
        FaultScript script;
    } cases[] = {{"slow", slow}, {"long", longHeader}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".bin";
        const std::string data = ServeFile(name, TestBytes(40000, 7));
        server_.Push(c.script);
        HttpSocket http(QuickNetTimings());
        Download(http, server_.Url("/" + name));
        EXPECT_EQ(http.finished, 1);
        EXPECT_EQ(Local(name), data);
    }
}

// Attempts are not counted; without a pause between rounds a list of refusing
// servers would be tried thousands of times a second until cancelled.
TEST_F(FaultDownloadTest, RoundsWithoutDataArePaced) {
    NetTimings timings = QuickNetTimings();
    // A 300 ms pause, so the number of rounds that fit in the elapsed time can be bounded.
    timings.retryPauseMs = 300;
    HttpSocket http(timings);
    http.window = &window_;
    ClosedPort first, second;
    const uint64_t started = platform::NowMs();
    http.StartDownload(first.Url("/f.bin") + "," + second.Url("/f.bin"), 0);
    ASSERT_TRUE(window_.WaitUntil([](const std::vector<RecordingReportWindow::Entry>& entries) {
        return entries.size() >= 8;  // two rounds: each attempt logs, tries and fails
    }));
    // Leaves time for a few more pauses before cancelling.
    platform::SleepMs(900);
    http.cancel = 1;
    http.WaitForDownload();
    const uint64_t elapsed = platform::NowMs() - started;

    EXPECT_EQ(http.finished, 0);
    const size_t attempts = LoggedRequests().size();
    // Two rounds of two addresses give at least four; for an elapsed 1250 ms the bound below is 2
    // × (1250 / 300 + 1) = 10.
    EXPECT_GE(attempts, 4u);
    // Both addresses once per round, one round per pause.
    EXPECT_LE(attempts, 2 * (elapsed / timings.retryPauseMs + 1));
}

TEST_F(FaultDownloadTest, CancelDuringTheTransferKeepsThePartialFile) {
    const std::string data = ServeFile("file.bin", TestBytes(1 << 20, 8));
    FaultScript slow;
    // 8 KiB every 10 ms makes the 1 MiB file take about 1.3 s, time to cancel mid-transfer.
    slow.paceBytes = 8192;
    slow.paceDelayMs = 10;
    server_.Push(slow);
    http_.window = &window_;
    http_.StartDownload(server_.Url("/file.bin"), 0);
    ASSERT_TRUE(window_.WaitUntil([](const std::vector<RecordingReportWindow::Entry>& entries) {
        for (const auto& entry : entries) {
            if (entry.notice.id == WM_PROGRESS_POS && entry.notice.wParam > 0) return true;
        }
        return false;
    }));
    // Cancels once the first positive progress position has arrived.
    http_.cancel = 1;
    http_.WaitForDownload();

    EXPECT_EQ(http_.finished, 0);
    const std::string partial = Local("file.bin");
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), data.size());
    // What was written is kept and is an exact prefix of the served file.
    EXPECT_EQ(partial, data.substr(0, partial.size()));
    EXPECT_NE(Texts(WM_LOG_TEXT).back(), "download ok\r\n");
}

TEST_F(FaultDownloadTest, AsksForDiskSpaceUntilRetryFindsRoom) {
    const std::string data = ServeFile("file.bin", TestBytes(60000, 9));
    std::atomic<int> measured{0};
    // The second argument measures free space and is called on the download thread, hence the
    // atomic counter; the first two calls report 0 bytes, later ones the int64 maximum.
    HttpSocket http(QuickNetTimings(), [&] {
        return measured++ < 2 ? int64_t{0} : std::numeric_limits<int64_t>::max();
    });
    // One Retry per low-space box; the third measurement finds room.
    prompter_.Push(platform::Answer::kRetry);
    prompter_.Push(platform::Answer::kRetry);
    Download(http, server_.Url("/file.bin"));

    EXPECT_EQ(http.finished, 1);
    EXPECT_EQ(Local("file.bin"), data);
    const std::vector<ScriptedPrompter::Question> questions = prompter_.Questions();
    ASSERT_EQ(questions.size(), 2u);
    for (const ScriptedPrompter::Question& question : questions) {
        EXPECT_EQ(question.text,
                  KeyText("NotEnoughSpace") + " 64096bytes, " + KeyText("PleaseFreeSpace"));
        EXPECT_EQ(question.caption, KeyText("Warning"));
        EXPECT_EQ(question.buttons, platform::Buttons::kRetryCancel);
    }
}

TEST_F(FaultDownloadTest, CancelInTheDiskSpaceBoxEndsTheProgram) {
    // The threadsafe style re-executes the test binary for the death-test child, since threads are
    // running when it starts.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ServeFile("file.bin", TestBytes(1000, 10));
    // Cancel in the disk-space box must end the child with exit code 0.
    EXPECT_EXIT(
        {
            ScriptedPrompter cancel({platform::Answer::kCancel});
            platform::ScopedPrompter scope(cancel);
            HttpSocket http(QuickNetTimings(), [] { return int64_t{0}; });
            Download(http, server_.Url("/file.bin"));
        },
        testing::ExitedWithCode(0), "");
}

// Stamps every notice with the clock as it arrives.
class StampingWindow : public ReportWindow {
  public:
    // Notices arrive from the download thread, so the mutex guards the vector the test thread
    // copies.
    void Post(const Notice& notice) override {
        std::lock_guard lock(mutex_);
        stamped_.push_back({notice, platform::NowMs()});
    }
    // Send is stamped the same way as Post.
    void Send(const Notice& notice) override { Post(notice); }
    std::vector<std::pair<Notice, uint64_t>> Stamped() const {
        std::lock_guard lock(mutex_);
        return stamped_;
    }

  private:
    // mutable so the const Stamped can lock it.
    mutable std::mutex mutex_;
    std::vector<std::pair<Notice, uint64_t>> stamped_;
};

TEST_F(FaultDownloadTest, ProgressPairsComeAtMostEveryReportInterval) {
    const std::string data = ServeFile("file.bin", TestBytes(400 * 1024, 11));
    FaultScript paced;
    paced.paceBytes = 4096;
    // 400 KiB in 4 KiB steps every 2 ms: at least 200 ms of body, several report intervals.
    paced.paceDelayMs = 2;
    server_.Push(paced);
    StampingWindow stamping;
    HttpSocket http;  // the product's timings: reports at most every 50 ms
    http.window = &stamping;
    const uint64_t started = platform::NowMs();
    http.StartDownload(server_.Url("/file.bin"), 0);
    http.WaitForDownload();
    const uint64_t elapsed = platform::NowMs() - started;
    ASSERT_EQ(http.finished, 1);

    const auto stamped = stamping.Stamped();
    std::vector<uint64_t> pairs;
    for (size_t i = 0; i < stamped.size(); ++i) {
        if (stamped[i].first.id != WM_DOWNLOAD_RATE) continue;
        // A rate notice must never be the last one recorded; this also guards the i + 1 index.
        ASSERT_LT(i + 1, stamped.size());
        EXPECT_EQ(stamped[i + 1].first.id, WM_PROGRESS_POS) << "rate first, then position";
        pairs.push_back(stamped[i].second);
    }
    ASSERT_GE(pairs.size(), 2u) << "the paced body takes several intervals";
    // At most one pair per 50 ms: an elapsed 230 ms allows 230 / 50 + 1 = 5.
    EXPECT_LE(pairs.size(), elapsed / 50 + 1);
    for (size_t i = 1; i < pairs.size(); ++i) {
        // The stamps are taken a moment after the sender's clock reading; allow that moment.
        EXPECT_GE(pairs[i] - pairs[i - 1], 45u) << "pair " << i;
    }
}

TEST_F(FaultDownloadTest, SizesAboveTheSigned32BitRangeArePostedInHundreds) {
    constexpr int64_t kTotal = 3'000'000'000;
    constexpr int64_t kTail = 100'000;
    const std::string tail = TestBytes(kTail, 12);
    {
        platform::File remote =
            platform::File::Open(serverRoot_ + "huge.bin", platform::File::Mode::kCreate);
        // Truncate makes a 3,000,000,000-byte remote file of zeros, with the random tail written
        // into its last 100000 bytes.
        ASSERT_TRUE(remote.Truncate(kTotal));
        ASSERT_TRUE(remote.WriteFullyAt(tail.data(), tail.size(), kTotal - kTail));
        platform::File local =
            platform::File::Open(LocalPath("huge.bin"), platform::File::Mode::kCreate);
        // The local file already holds every byte but the tail, all zeros like the remote's body
        // there.
        ASSERT_TRUE(local.Truncate(kTotal - kTail));
    }
    Download(http_, server_.Url("/huge.bin"));

    ASSERT_EQ(http_.finished, 1);
    EXPECT_EQ(std::filesystem::file_size(LocalPath("huge.bin")), static_cast<uintmax_t>(kTotal));
    std::string written(kTail, '\0');
    platform::File::Open(LocalPath("huge.bin"), platform::File::Mode::kRead)
        .ReadFullyAt(written.data(), written.size(), kTotal - kTail);
    EXPECT_EQ(written, tail);
    const std::vector<Notice> ranges = window_.Of(WM_PROGRESS_RANGE);
    ASSERT_EQ(ranges.size(), 1u);
    // Range and position go in hundreds of bytes: 3,000,000,000 / 100 = 30,000,000, which a signed
    // 32-bit value can hold.
    EXPECT_EQ(ranges[0].wParam, kTotal / 100);
    const std::vector<Notice> positions = window_.Of(WM_PROGRESS_POS);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back().wParam, kTotal / 100);
    for (const Notice& position : positions) {
        // No position falls below (3,000,000,000 − 100,000) / 100 = 29,999,000, the local size in
        // hundreds, so progress starts where the local file ended.
        EXPECT_GE(position.wParam, (kTotal - kTail) / 100);
        EXPECT_LE(position.wParam, kTotal / 100);
    }
}

TEST_F(FaultDownloadTest, AWholeFileAnswerToARangeRequestReplacesTheLocalFile) {
    const std::string data = ServeFile("file.bin", TestBytes(100000, 13));
    const struct {
        const char* name;
        size_t localSize;
    } cases[] = {{"shorter local file", 1000}, {"longer local file", 150000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A local file of 'J' bytes, shorter or longer than the 100000 served.
        WriteFile(LocalPath("file.bin"), std::string(c.localSize, 'J'));
        FaultScript wholeFile;
        // The server answers the Range request with the whole file.
        wholeFile.ignoreRange = true;
        server_.Push(wholeFile);
        HttpSocket http(QuickNetTimings());
        Download(http, server_.Url("/file.bin"));

        EXPECT_EQ(http.finished, 1);
        // Either way the result is exactly the served file, so a longer local file is cut to
        // 100000 bytes.
        EXPECT_EQ(Local("file.bin"), data);
        EXPECT_NE(server_.Requests().back().find("Range: bytes=" + std::to_string(c.localSize)),
                  std::string::npos);
        EXPECT_TRUE(Logged("replaces the local one"));
    }
}

TEST_F(FaultDownloadTest, AnEmptyAddressListEndsAtOnce) {
    // Only blanks and commas: no address is usable, so the task ends without any notice or
    // request.
    Download(http_, " , ,");
    EXPECT_EQ(http_.finished, 0);
    EXPECT_TRUE(window_.Entries().empty());
    EXPECT_TRUE(server_.Requests().empty());
}

}  // namespace
}  // namespace zarn::test
