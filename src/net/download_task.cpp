/*
 * Downloads one file over HTTP into a local file, resuming from the file's current length and
 * rotating through a comma-separated list of addresses. Run loops over Attempt, and each outcome
 * picks the next step: the next address, finish, stop, or an immediate retry of a redirect target.
 * Attempt opens the local file, sends the request and waits for the header. Answer then checks
 * status and size before Transfer writes received blocks at the running offset. The socket's
 * cancel flag, offset, total and localPath carry the state between these steps and drive progress
 * messages and resumption.
 */
#include "net/download_task.h"

#include <utility>

#include "app/split_comma_list.h"
#include "net/http_header.h"
#include "net/http_request.h"
#include "net/key_text.h"
#include "platform/clock.h"
#include "platform/program.h"
#include "platform/prompter.h"
#include "util/format_text.h"

namespace zarn {
namespace {

// Sizes beyond this are no real file; they would also overflow the
// disk-space arithmetic.
constexpr int64_t kLargestFile = int64_t{1} << 50;
// Above this the progress figures are posted in hundreds of bytes.
constexpr int64_t kLargestUnscaled = 0x7FFFFFFF;
// These extra bytes are demanded beyond the remaining size before the transfer starts.
constexpr int64_t kDiskMargin = 4096;
constexpr int kPartialAnswer = 206;
constexpr int kRangeNotSatisfiable = 416;

// Only the low 32 bits are kept: 4294967301 becomes 5.
int32_t LowBits(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace

DownloadTask::DownloadTask(HttpSocket& http, const std::string& addressList, int allowCache)
    : http_(http), client_(http.Client()), timings_(http.Timings()), allowCache_(allowCache) {
    for (std::string& address : SplitCommaList(addressList)) {
        // Empty items of the list are skipped.
        if (!address.empty()) addresses_.push_back(std::move(address));
    }
}

void DownloadTask::Run() {
    // With no usable address nothing is attempted.
    if (addresses_.empty()) return;
    url_ = addresses_[0];
    for (;;) {
        switch (Attempt()) {
            case Outcome::kNext:
                Next();
                break;
            case Outcome::kDone:
                Done();
                End();
                return;
            case Outcome::kEnd:
                End();
                return;
            // A redirect has already replaced url_, so the loop simply attempts again.
            case Outcome::kRedirect:
            case Outcome::kGoOn:
                break;
        }
    }
}

DownloadTask::Outcome DownloadTask::Attempt() {
    // Looked at before every attempt: refused connections and redirects can
    // follow each other without any wait in between.
    if (http_.cancel) return Outcome::kEnd;
    // A file left open by the previous attempt is closed before the local path is chosen again.
    file_.Close();
    UrlParts parts;
    if (!SplitUrl(url_, parts)) {
        http_.PostLog(Format("not an http address: %s\r\n", url_));
        return Outcome::kNext;
    }
    if (const Outcome opened = OpenLocalFile(parts); opened != Outcome::kGoOn) return opened;
    std::string request;
    // http_.offset is the local file's length at this point, so the request asks for the rest.
    if (!BuildRequest(parts.object, parts.host, http_.offset, allowCache_, request)) {
        http_.PostLog(
            Format("the request for %s would be longer than %d bytes\r\n", url_, kRequestLimit));
        return Outcome::kNext;
    }
    http_.PostLog(request);
    http_.PostStatus(KeyText("TryConnect"));
    if (const Outcome connected = AwaitConnection(parts); connected != Outcome::kGoOn) {
        return connected;
    }
    client_.SendQueue()->Put(request.data(), request.size());
    // A failed header wait ends the task when cancel is set. Otherwise the next address is tried.
    if (!http_.WaitHeader()) return http_.cancel ? Outcome::kEnd : Outcome::kNext;
    http_.PostLog(http_.HeaderText());
    return Answer();
}

DownloadTask::Outcome DownloadTask::OpenLocalFile(const UrlParts& parts) {
    if (!http_.SetLocalPath(parts.object)) {
        http_.PostLog(Format("no usable file name in %s\r\n", url_));
        return Outcome::kNext;
    }
    file_ = platform::File::Open(http_.localPath, platform::File::Mode::kOpenOrCreate,
                                 platform::File::Sharing::kExclusive);
    // A file that cannot be opened leaves offset 0. The failure is reported only in Answer, once
    // the status is known.
    const int64_t size = file_.IsOpen() ? file_.Size() : 0;
    http_.offset = size > 0 ? size : 0;
    return Outcome::kGoOn;
}

DownloadTask::Outcome DownloadTask::AwaitConnection(const UrlParts& parts) {
    if (http_.Connect(parts.host, parts.port)) {
        for (;;) {
            if (client_.Connected()) return Outcome::kGoOn;
            // The loop stops only when the connect attempt has ended without a connection, or when
            // cancel is set.
            if (client_.ConnectEnded() && !client_.Connected()) break;
            client_.WaitForConnectEnd(timings_.connectPollMs);
            if (http_.cancel) return Outcome::kEnd;
        }
    }
    http_.PostStatus(KeyText("ConnectFail"));
    return Outcome::kNext;
}

DownloadTask::Outcome DownloadTask::Answer() {
    const std::string& header = http_.HeaderText();
    const int status = StatusCode(header);
    std::string target;
    // Codes 300 to 398 with a Location are followed. A 3xx without one falls through to the tests
    // below.
    if (status >= 300 && status <= 398 && ParseLocation(header, target)) return Redirect(target);
    http_.total = ParseTotal(header);
    // Before the size test: an error page as long as the local file is no complete file.
    if (status >= 400) return status == kRangeNotSatisfiable ? Outcome::kDone : Outcome::kNext;
    if (status == 0) {
        http_.PostLog("the answer has no status code\r\n");
        return Outcome::kNext;
    }
    // A local file of 5000 bytes with a total of 5000 is complete without any body.
    if (http_.total == http_.offset) return Outcome::kDone;
    // A total of -1 is never downloaded. The next address is tried instead.
    if (http_.total == -1) return Outcome::kNext;
    if (http_.total < 0 || http_.total > kLargestFile) {
        http_.PostLog(Format("the answer names an impossible size: %lld\r\n", http_.total));
        return Outcome::kNext;
    }
    if (!file_.IsOpen()) {
        http_.PostStatus(KeyText("WriteFail"));
        return Outcome::kEnd;
    }
    if (const Outcome prepared = PrepareBody(); prepared != Outcome::kGoOn) return prepared;
    WaitForFreeSpace();
    http_.PostStatus(Format(KeyText("Downloading"), http_.localPath));
    // Range and positions go through Scaled, so they stay within 32 bits.
    http_.PostNumbers(WM_PROGRESS_RANGE, Scaled(http_.total), 0);
    return Transfer();
}

DownloadTask::Outcome DownloadTask::Redirect(const std::string& target) {
    if (target.rfind("http://", 0) != 0) {
        http_.PostLog(Format("redirect to %s not followed: only http addresses are\r\n", target));
        return Outcome::kNext;
    }
    url_ = target;
    // Resetting the client makes the next Attempt connect afresh to the new target.
    client_.Reset();
    return Outcome::kRedirect;
}

// Decides where the body goes. A partial answer must continue the local file
// exactly; any other answer is the whole file, which replaces the local one.
DownloadTask::Outcome DownloadTask::PrepareBody() {
    const std::string& header = http_.HeaderText();
    if (http_.offset > 0) {
        if (StatusCode(header) == kPartialAnswer) {
            // The partial body must start at the local length, or the bytes would land at the
            // wrong place.
            if (RangeStart(header) != http_.offset) {
                http_.PostLog(
                    Format("the answer does not continue the file at %lld\r\n", http_.offset));
                return Outcome::kNext;
            }
        } else {
            http_.PostLog("the server sent the whole file; it replaces the local one\r\n");
            // Truncating before writing from offset 0 leaves no tail of the old file behind the
            // new one.
            if (!file_.Truncate(0)) {
                http_.PostStatus(KeyText("WriteFail"));
                return Outcome::kEnd;
            }
            http_.offset = 0;
        }
    }
    // When the header is not yet complete, its rest must be skipped, or the body would start with
    // header bytes.
    if (!HeaderComplete(header) && !http_.SkipRestOfHeader()) {
        return http_.cancel ? Outcome::kEnd : Outcome::kNext;
    }
    return Outcome::kGoOn;
}

void DownloadTask::WaitForFreeSpace() {
    // A total of 10,000,000 with 4,000,000 bytes on disk needs 6,004,096 bytes free.
    const int64_t need = http_.total - http_.offset + kDiskMargin;
    while (http_.FreeSpace() < need) {
        const std::string text =
            Format("%s %lldbytes, %s", KeyText("NotEnoughSpace"), need, KeyText("PleaseFreeSpace"));
        const platform::Answer answer = platform::ActivePrompter().Ask(
            text, KeyText("Warning"), platform::Buttons::kRetryCancel, platform::Icon::kWarning);
        // Any answer but Retry ends the program at once with code 0.
        if (answer != platform::Answer::kRetry) platform::ExitNow(0);
    }
}

DownloadTask::Outcome DownloadTask::Transfer() {
    // The client is told how many body bytes remain.
    client_.SetExpected(http_.total - http_.offset);
    BlockQueue* queue = client_.ReceiveQueue();
    uint64_t lastDataMs = platform::NowMs();
    uint64_t lastReportMs = lastDataMs;
    std::vector<char> block;
    for (;;) {
        // Completion is checked first, so a body that ends exactly at total finishes without
        // another wait.
        if (http_.offset >= http_.total) return Outcome::kDone;
        // Looked at for every block: on a slow disk the queue may never run empty.
        if (http_.cancel) return Outcome::kEnd;
        if (platform::NowMs() - lastReportMs > timings_.reportIntervalMs) {
            lastReportMs = platform::NowMs();
            PostProgress();
        }
        if (client_.Connected() && queue->Take(block)) {
            // Each block is written at the running offset, so where it lands does not depend on a
            // file position.
            if (!file_.WriteFullyAt(block.data(), block.size(),
                                    static_cast<uint64_t>(http_.offset))) {
                http_.PostStatus(KeyText("WriteFail"));
                return Outcome::kEnd;
            }
            http_.offset += static_cast<int64_t>(block.size());
            roundBroughtData_ = true;
            // The buffer goes back to the queue, where the receiving side's next Put can reuse it.
            queue->Recycle(std::move(block));
            lastDataMs = platform::NowMs();
            continue;
        }
        // A dropped connection, or no data for bodySilenceMs, ends this attempt. The next attempt
        // reopens the file and resumes from its length.
        if (!client_.Connected() || platform::NowMs() - lastDataMs > timings_.bodySilenceMs) {
            http_.PostStatus(KeyText("AbnormalDisconnect"));
            return Outcome::kNext;
        }
        // The wait lasts at most eventWaitMs and ends early on a Put or a Wake.
        queue->Wait(timings_.eventWaitMs);
    }
}

void DownloadTask::PostProgress() {
    http_.PostNumbers(WM_DOWNLOAD_RATE, client_.ReceiveRate(),
                      LowBits((http_.total - http_.offset) / 1024));
    http_.PostNumbers(WM_PROGRESS_POS, Scaled(http_.offset), 0);
}

int32_t DownloadTask::Scaled(int64_t bytes) const {
    // A total of 5,000,000,000 exceeds 0x7FFFFFFF, so a position of 3,000,000,000 posts as
    // 30,000,000. Range and positions are scaled alike.
    return LowBits(http_.total > kLargestUnscaled ? bytes / 100 : bytes);
}

void DownloadTask::Next() {
    file_.Close();
    client_.Reset();
    // After the last address the index wraps to 0, and reaching 0 marks a full round.
    index_ = index_ + 1 < addresses_.size() ? index_ + 1 : 0;
    url_ = addresses_[index_];
    if (index_ == 0) PauseBetweenRounds();
}

// Attempts are not counted, so a list whose servers all refuse or fail would
// otherwise be retried thousands of times a second. A round that brought data
// (a dropped transfer) resumes at once.
void DownloadTask::PauseBetweenRounds() {
    // exchange reads and clears the flag in one step, so each round starts out without data.
    if (!std::exchange(roundBroughtData_, false)) {
        const uint64_t until = platform::NowMs() + timings_.retryPauseMs;
        // The pause checks cancel every connectPollMs, so a cancel ends it early.
        while (!http_.cancel && platform::NowMs() < until) {
            platform::SleepMs(timings_.connectPollMs);
        }
    }
}

void DownloadTask::Done() {
    http_.PostNumbers(WM_PROGRESS_POS, Scaled(http_.total), 0);
    http_.PostLog("download ok\r\n");
    // The socket's finished flag is set only here, after the final progress position and log line
    // are posted.
    http_.finished = 1;
}

void DownloadTask::End() {
    // Both success and stop release the file and the connection.
    file_.Close();
    client_.Reset();
}

}  // namespace zarn
