#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/http_socket.h"
#include "net/url_parts.h"
#include "platform/file.h"

namespace zarn {

// The body of a download thread: brings one remote file into "launcher/" under
// the working directory. Tries the addresses in turn, going back to the first
// after the last, for as long as it takes; resumes from what is on disk,
// follows redirects, waits for disk space and reports progress through the
// HttpSocket's notifications. Leaves `finished`, `localPath`, `offset` and
// `total` in the HttpSocket.
class DownloadTask {
  public:
    DownloadTask(HttpSocket& http, const std::string& addressList, int allowCache);
    DownloadTask(const DownloadTask&) = delete;
    DownloadTask& operator=(const DownloadTask&) = delete;

    void Run();

  private:
    enum class Outcome { kGoOn, kRedirect, kNext, kDone, kEnd };

    Outcome Attempt();
    Outcome OpenLocalFile(const UrlParts& parts);
    Outcome AwaitConnection(const UrlParts& parts);
    Outcome Answer();
    Outcome Redirect(const std::string& target);
    Outcome PrepareBody();
    void WaitForFreeSpace();
    Outcome Transfer();
    void PostProgress();
    int32_t Scaled(int64_t bytes) const;
    void Next();
    void PauseBetweenRounds();
    void Done();
    void End();

    HttpSocket& http_;
    SocketClient& client_;
    const NetTimings& timings_;
    std::vector<std::string> addresses_;
    size_t index_ = 0;
    bool roundBroughtData_ = false;  // any body bytes since the list last started over
    std::string url_;
    const int allowCache_;
    platform::File file_;
};

}  // namespace zarn
