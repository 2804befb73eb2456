/*
 * Implements HttpSocket's exchange steps on top of SocketClient: resolving a name to a dotted IPv4
 * address, mapping the object's last segment to a file under launcher/, and gathering the response
 * header from the line blocks the receive thread queues. The download runs on downloadThread_.
 * StartDownload joins any earlier run before starting a new one, and the destructor joins after
 * raising cancel. Notifications are posted to the window as Notice values.
 */
#include "net/http_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <memory>

#include "net/download_task.h"
#include "net/http_header.h"
#include "net/key_text.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "util/format_text.h"

namespace zarn {
namespace {

// Header lines dropped after a cut-off header; a server that keeps sending
// them is not answering a download.
constexpr size_t kLongestSkippedHeader = 65536;

// Only the first IPv4 result is used. The unique_ptr frees the result list on every return after
// the lookup.
bool ResolveIpv4(const std::string& host, std::string& dotted) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return false;
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, ::freeaddrinfo);
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr) return false;
    dotted = text;
    return true;
}

// The receive thread queues one block per line (long lines in pieces), so a block that is a bare
// LF or CRLF is the empty line.
bool IsEmptyLine(const std::vector<char>& block) {
    return (block.size() == 1 && block[0] == '\n') ||
           (block.size() == 2 && block[0] == '\r' && block[1] == '\n');
}

}  // namespace

HttpSocket::HttpSocket(NetTimings timings, FreeSpaceProbe freeSpace)
    : timings_(timings), freeSpace_(std::move(freeSpace)), client_(timings_) {}

HttpSocket::~HttpSocket() {
    // Raised before the join so the header waits, which check cancel, return early instead of
    // running their full silence timeout.
    cancel = 1;
    WaitForDownload();
}

void HttpSocket::StartDownload(const std::string& url, int allowCache) {
    // Joining first keeps at most one download thread, and it makes resetting `finished` safe.
    WaitForDownload();
    finished = 0;
    // url and allowCache are captured by value, so the thread keeps its own copies.
    downloadThread_ = std::thread([this, url, allowCache] {
        DownloadTask task(*this, url, allowCache);
        task.Run();
    });
}

void HttpSocket::WaitForDownload() {
    if (downloadThread_.joinable()) downloadThread_.join();
}

bool HttpSocket::Connect(const std::string& host, uint16_t port) {
    if (host.empty()) return false;
    std::string dotted;
    if (!ResolveIpv4(host, dotted)) {
        platform::ActivePrompter().Ask(Format(KeyText("BadHostName"), host), KeyText("Error"),
                                       platform::Buttons::kOk, platform::Icon::kError);
        return false;
    }
    client_.Start(dotted, port);
    return true;
}

bool HttpSocket::SetLocalPath(std::string_view object) {
    const size_t slash = object.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos ? object : object.substr(slash + 1);
    // "/files/app.zip" gives "launcher/app.zip". "/dir/" leaves an empty name and fails, as do "."
    // and "..", so the path never names the folder or its parent.
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos) {
        localPath.clear();
        return false;
    }
    localPath = "launcher/" + std::string(name);
    return true;
}

bool HttpSocket::NextHeaderBlock(std::vector<char>& block, uint64_t& lastDataMs) {
    BlockQueue* queue = client_.ReceiveQueue();
    if (queue == nullptr) return false;
    for (;;) {
        // Connected is checked before each take, so lines still queued after a drop are not
        // returned.
        if (client_.Connected() && queue->Take(block)) {
            lastDataMs = platform::NowMs();
            return true;
        }
        if (!client_.Connected()) return false;
        // The silence timer counts from the last block, so a header that keeps trickling in never
        // times out.
        if (platform::NowMs() - lastDataMs > timings_.headerSilenceMs) return false;
        queue->Wait(timings_.eventWaitMs);
        if (cancel) return false;
    }
}

bool HttpSocket::WaitHeader() {
    headerText_.clear();
    uint64_t lastDataMs = platform::NowMs();
    std::vector<char> block;
    while (NextHeaderBlock(block, lastDataMs)) {
        // The size is checked before appending, so headerText_ never grows past kHeaderLimit.
        if (headerText_.size() + block.size() > kHeaderLimit) {
            PostLog(Format("response header longer than %d bytes\r\n", kHeaderLimit));
            return false;
        }
        headerText_.append(block.data(), block.size());
        // At kHeaderCutOff this returns true with the header still unfinished, and the caller must
        // then drain the rest with SkipRestOfHeader.
        if (HeaderComplete(headerText_) || headerText_.size() >= kHeaderCutOff) return true;
    }
    return false;
}

bool HttpSocket::SkipRestOfHeader() {
    uint64_t lastDataMs = platform::NowMs();
    std::vector<char> block;
    // Tracks whether the next block starts a line. A lone "\n" only ends the header after a
    // complete line; after a split long line it is just that line's tail.
    bool atLineStart = headerText_.empty() || headerText_.back() == '\n';
    size_t skipped = 0;
    // The cap bounds how much a server can make this loop drop.
    while (skipped <= kLongestSkippedHeader && NextHeaderBlock(block, lastDataMs)) {
        if (atLineStart && IsEmptyLine(block)) return true;
        atLineStart = block.back() == '\n';
        skipped += block.size();
    }
    if (skipped > kLongestSkippedHeader) {
        PostLog(Format("response header longer than %d bytes\r\n", kLongestSkippedHeader));
    }
    return false;
}

void HttpSocket::PostStatus(const std::string& text) {
    if (window != nullptr) window->Post(Notice{WM_STATUS_TEXT, text});
}

void HttpSocket::PostLog(const std::string& text) {
    if (window != nullptr) window->Post(Notice{WM_LOG_TEXT, text});
}

void HttpSocket::PostNumbers(Notification id, int64_t wParam, int64_t lParam) {
    if (window != nullptr) window->Post(Notice{id, {}, wParam, lParam});
}

}  // namespace zarn
