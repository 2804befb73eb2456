/*
 * This is a loopback HTTP server for tests that serves files under a root directory and misbehaves
 * on demand. The constructor binds a kernel-chosen port and starts an accept thread, and each
 * connection gets its own thread. That thread reads the request head, records it, takes the next
 * pushed FaultScript (a default one when none is queued), and answers with a redirect, a fixed
 * status or the file. requests_ and scripts_ are shared under mutex_, and changed_ wakes
 * WaitForRequests. Every wait also polls the stop eventfd, so the destructor's single write ends
 * all threads before it joins them.
 */
#include "fault_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace zarn::test {
namespace {

// This caps each poll only so that loops re-check; the stop eventfd ends waits sooner.
constexpr int kWaitSliceMs = 1000;
// A head that grows past this without its blank line is dropped unanswered.
constexpr size_t kLongestRequest = 65536;
constexpr size_t kSliceSize = 65536;

std::string LowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 416:
            return "Requested Range Not Satisfiable";
        case 500:
            return "Internal Server Error";
        default:
            // Any other code gets a generic reason phrase.
            return "Status";
    }
}

std::string StatusLine(int status) {
    return "HTTP/1.1 " + std::to_string(status) + " " + Reason(status);
}

// The path of "GET <path> HTTP/1.1" without its query.
std::string RequestPath(const std::string& request) {
    // For "GET /a/b?x=1 HTTP/1.1", start and end bracket "/a/b?x=1" and the query is cut, giving
    // "/a/b". Without two spaces the result is empty.
    const size_t start = request.find(' ');
    const size_t end = request.find(' ', start + 1);
    if (start == std::string::npos || end == std::string::npos) return {};
    const std::string target = request.substr(start + 1, end - start - 1);
    return target.substr(0, target.find('?'));
}

// N of "Range: bytes=N-", or -1.
int64_t RangeStart(const std::string& request) {
    // The search runs on a lowercased copy so the header name's case doesn't matter. 15 is the
    // length of "\r\nrange: bytes=", so strtoll reads N; anything after '-' is ignored.
    const std::string lower = LowerCase(request);
    const size_t at = lower.find("\r\nrange: bytes=");
    if (at == std::string::npos) return -1;
    return std::strtoll(lower.c_str() + at + 15, nullptr, 10);
}

}  // namespace

FaultHttpServer::FaultHttpServer(std::string root) : root_(std::move(root)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The counter is never read, so once written it stays readable and every poll in every thread
    // sees the stop.
    stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The zeroed address has port 0, so the kernel picks one, and getsockname then reports which
    // port it chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || stop_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("the fault server cannot listen");
    }
    port_ = ntohs(address.sin_port);
    // The thread starts only after port_ is set, because it runs AcceptLoop on this object.
    acceptor_ = std::thread(&FaultHttpServer::AcceptLoop, this);
}

FaultHttpServer::~FaultHttpServer() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
    acceptor_.join();
    // connections_ is touched here only after the acceptor, its sole writer, has been joined.
    for (std::thread& connection : connections_) connection.join();
    ::close(listener_);
    ::close(stop_);
}

std::string FaultHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void FaultHttpServer::Push(FaultScript script) {
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(script));
}

std::vector<std::string> FaultHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool FaultHttpServer::WaitForRequests(size_t count, uint64_t timeoutMs) const {
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wakeups and requests counted before the call. The result is
    // true when count was reached in time.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return requests_.size() >= count; });
}

void FaultHttpServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}};
        // A poll error other than an interrupted call stops accepting. A timeout leaves revents at
        // 0 and loops.
        if (::poll(fds, 2, kWaitSliceMs) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
        if (fds[0].revents == 0) continue;
        // Connection sockets are non-blocking, which is why SendAll retries on EAGAIN.
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) continue;
        // Only this thread adds connections; the destructor joins them after it.
        connections_.emplace_back(&FaultHttpServer::Serve, this, fd);
    }
}

void FaultHttpServer::Serve(int fd) {
    std::string request;
    char buffer[4096];
    // The loop reads until the blank line that ends the head or until 64 KiB, and never reads a
    // body.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < kLongestRequest) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_, POLLIN, 0}};
        if (::poll(fds, 2, kWaitSliceMs) < 0 && errno != EINTR) break;
        if (fds[1].revents != 0) break;
        if (fds[0].revents == 0) continue;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<size_t>(got));
    }
    // Only a complete head is recorded and answered. A stop, a closed peer or an oversized head
    // just closes the socket.
    if (request.find("\r\n\r\n") != std::string::npos) Respond(fd, request, Record(request));
    ::close(fd);
}

// The request is counted and the next script taken, in push order, under one lock. Waiters are
// woken after the lock is released.
FaultScript FaultHttpServer::Record(const std::string& request) {
    FaultScript script;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        if (!scripts_.empty()) {
            script = std::move(scripts_.front());
            scripts_.pop_front();
        }
    }
    changed_.notify_all();
    return script;
}

void FaultHttpServer::Respond(int fd, const std::string& request, const FaultScript& script) {
    // Precedence is redirect first, then a fixed status, then the file.
    if (!script.redirectTo.empty()) {
        SendHeader(
            fd,
            {StatusLine(302),
             "Location:" + std::string(script.blankAfterColon ? " " : "") + script.redirectTo,
             "Content-Length: 0"},
            script);
        return;
    }
    if (script.status != 0) {
        // For status 500 the body is "Internal Server Error\n", so Content-Length is 22.
        const std::string body = Reason(script.status) + "\n";
        if (SendHeader(fd,
                       {StatusLine(script.status), "Content-Type: text/plain",
                        "Content-Length: " + std::to_string(body.size())},
                       script)) {
            SendAll(fd, body.data(), body.size());
        }
        return;
    }
    ServeFile(fd, request, script);
}

void FaultHttpServer::ServeFile(int fd, const std::string& request, const FaultScript& script) {
    const std::string path = RequestPath(request);
    // A path containing ".." gets a 404 without being opened. Any other path is appended to root_
    // as it is.
    const int file = path.find("..") == std::string::npos
                         ? ::open((root_ + path).c_str(), O_RDONLY | O_CLOEXEC)
                         : -1;
    struct stat info {};
    if (file < 0 || ::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (file >= 0) ::close(file);
        // The 404 keeps the rest of the script, such as extra headers and line delays.
        FaultScript notFound = script;
        notFound.status = 404;
        Respond(fd, request, notFound);
        return;
    }
    const int64_t size = info.st_size;
    // With ignoreRange the server answers 200 with the whole file even when a range was asked for.
    const int64_t start = script.ignoreRange ? -1 : RangeStart(request);
    if (start >= size) {
        SendHeader(fd,
                   {StatusLine(416), "Content-Range: bytes */" + std::to_string(size),
                    "Content-Length: 0"},
                   script);
        ::close(file);
        return;
    }
    // first clamps -1 to 0. For bytes=4- on a 10-byte file the header reads 4-9/10 and 6 bytes
    // follow.
    const int64_t first = std::max<int64_t>(start, 0);
    std::vector<std::string> lines = {StatusLine(200)};
    if (start >= 0) {
        lines = {StatusLine(206), "Content-Range: bytes " + std::to_string(start) + "-" +
                                      std::to_string(size - 1) + "/" + std::to_string(size)};
    }
    // chunked wins over Content-Length. omitLength sends neither, so the body ends only when the
    // connection closes.
    if (script.chunked) {
        lines.push_back("Transfer-Encoding: chunked");
    } else if (!script.omitLength) {
        lines.push_back("Content-Length: " + std::to_string(size - first));
    }
    if (SendHeader(fd, lines, script)) SendBody(fd, file, first, size - first, script);
    ::close(file);
}

bool FaultHttpServer::SendHeader(int fd, const std::vector<std::string>& lines,
                                 const FaultScript& script) {
    std::vector<std::string> all = lines;
    all.insert(all.end(), script.extraHeaders.begin(), script.extraHeaders.end());
    // The empty string becomes the blank line that ends the head.
    all.push_back("");
    if (script.headerLineDelayMs == 0) {
        std::string text;
        for (const std::string& line : all) text += line + "\r\n";
        return SendAll(fd, text.data(), text.size());
    }
    // In delayed mode the server sleeps before each line, including the blank one, and stops on a
    // stop signal or a failed send.
    for (const std::string& line : all) {
        const std::string text = line + "\r\n";
        if (!Pause(script.headerLineDelayMs) || !SendAll(fd, text.data(), text.size())) {
            return false;
        }
    }
    return true;
}

void FaultHttpServer::SendBody(int fd, int file, int64_t start, int64_t length,
                               const FaultScript& script) {
    std::vector<char> buffer(kSliceSize);
    int64_t sent = 0;
    while (sent < length) {
        // A drop returns mid-body, so Serve closes the socket short of the announced length. A
        // stall keeps the socket open while sending nothing, until the client closes.
        if (script.dropAfter >= 0 && sent >= script.dropAfter) return;
        if (script.stallAfter >= 0 && sent >= script.stallAfter) {
            HoldUntilPeerCloses(fd);
            return;
        }
        int64_t slice = std::min<int64_t>(length - sent, static_cast<int64_t>(buffer.size()));
        if (script.paceBytes > 0) slice = std::min<int64_t>(slice, script.paceBytes);
        // Slices are cut so they land exactly on dropAfter or stallAfter. For example, stallAfter
        // 100 with paceBytes 64 sends 64, then 36, then stalls. Negative limits, meaning unset,
        // never exceed sent.
        for (const int64_t limit : {script.dropAfter, script.stallAfter}) {
            if (limit > sent) slice = std::min(slice, limit - sent);
        }
        // pread at start + sent leaves the file offset alone. A failed read or end of file ends
        // the body early.
        const ssize_t got = ::pread(file, buffer.data(), static_cast<size_t>(slice), start + sent);
        if (got <= 0) return;
        if (script.chunked) {
            char size[32];
            const int digits =
                std::snprintf(size, sizeof size, "%zx\r\n", static_cast<size_t>(got));
            if (!SendAll(fd, size, static_cast<size_t>(digits))) return;
        }
        if (!SendAll(fd, buffer.data(), static_cast<size_t>(got))) return;
        if (script.chunked && !SendAll(fd, "\r\n", 2)) return;
        sent += got;
        if (script.paceDelayMs > 0 && !Pause(script.paceDelayMs)) return;
    }
    // The zero-size chunk and the blank line end a chunked body. They are skipped whenever the
    // loop returned early.
    if (script.chunked) SendAll(fd, "0\r\n\r\n", 5);
}

bool FaultHttpServer::SendAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            length -= static_cast<size_t>(sent);
            continue;
        }
        // When send returns 0 or a retryable error, the loop waits for writability or a stop. Any
        // other error gives up.
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        pollfd fds[2] = {{fd, POLLOUT, 0}, {stop_, POLLIN, 0}};
        ::poll(fds, 2, kWaitSliceMs);
        if (fds[1].revents != 0) return false;
    }
    return true;
}

bool FaultHttpServer::Pause(uint64_t milliseconds) {
    pollfd stop{stop_, POLLIN, 0};
    // The result is true only when the full delay passed with no stop. A stop (poll returns 1) or
    // a poll error (-1) gives false.
    return ::poll(&stop, 1, static_cast<int>(milliseconds)) == 0;
}

void FaultHttpServer::HoldUntilPeerCloses(int fd) {
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_, POLLIN, 0}};
        if (::poll(fds, 2, kWaitSliceMs) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
        // Whatever the client sends is read and discarded, and the loop ends when the client
        // closes or on a receive error.
        if (fds[0].revents != 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0) return;
    }
}

}  // namespace zarn::test
