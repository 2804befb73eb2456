#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/report_window.h"
#include "net/free_disk_space.h"
#include "net/net_timings.h"
#include "net/socket_client.h"

namespace zarn {

// The launcher's HTTP/1.1 client for one file at a time. StartDownload runs the
// download task (DownloadTask) on the object's own download thread; the other
// operations are the exchange's steps the task strings together and run on
// that thread. The owner reads `finished`, `localPath`, `offset` and `total`
// only after WaitForDownload.
class HttpSocket {
  public:
    explicit HttpSocket(NetTimings timings = {}, FreeSpaceProbe freeSpace = FreeDiskSpace);
    // Cancels a download still running and joins its thread.
    virtual ~HttpSocket();
    HttpSocket(const HttpSocket&) = delete;
    HttpSocket& operator=(const HttpSocket&) = delete;

    // Clears `finished` and starts the download thread for `url`: one address
    // or a comma list of addresses of the same file. `allowCache` 0 asks
    // caches along the way for a fresh copy.
    void StartDownload(const std::string& url, int allowCache);
    // Returns when the download thread has ended.
    void WaitForDownload();

    // Resolves `host` and starts connecting to it. False, after the
    // "BadHostName" box, when the name does not resolve.
    bool Connect(const std::string& host, uint16_t port);
    // `localPath` = "launcher/" + the object's last segment. False (and
    // `localPath` empty) when that segment is empty, "." or "..".
    bool SetLocalPath(std::string_view object);
    // Collects the response header from the client's line blocks. True once it
    // ends with its empty line or has reached kHeaderCutOff bytes (the lines
    // after it stay queued). False when the connection drops, the header stays
    // silent too long, `cancel` is set, or a line would overflow kHeaderLimit.
    bool WaitHeader();
    // After a header cut off by WaitHeader: drops the remaining header lines up
    // to the empty line, so that they never count as body. False as WaitHeader.
    bool SkipRestOfHeader();
    const std::string& HeaderText() const { return headerText_; }

    // Notifications for `window` (nothing without one); texts travel as copies.
    void PostStatus(const std::string& text);
    void PostLog(const std::string& text);
    void PostNumbers(Notification id, int64_t wParam, int64_t lParam);

    SocketClient& Client() { return client_; }
    const NetTimings& Timings() const { return timings_; }
    int64_t FreeSpace() const { return freeSpace_(); }

    ReportWindow* window = nullptr;  // set before StartDownload
    int finished = 0;                // 1: the last download brought its file complete
    std::string localPath;       // the file of the last attempt, relative to the working directory
    std::atomic<int> cancel{0};  // set to end the download early; never cleared here
    int64_t offset = 0;          // bytes in the local file
    int64_t total = 0;           // the remote file's size; -1 when the header names none

  private:
    bool NextHeaderBlock(std::vector<char>& block, uint64_t& lastDataMs);

    const NetTimings timings_;
    const FreeSpaceProbe freeSpace_;
    SocketClient client_;
    std::string headerText_;
    std::thread downloadThread_;
};

}  // namespace zarn
