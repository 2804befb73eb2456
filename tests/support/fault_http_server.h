#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zarn::test {

// What the fault server does with one request. The defaults serve the file
// normally: 200 with its length, or 206 with a content-range for "Range:
// bytes=N-" (416 with "bytes */size" when N is at or past the end), 404 when
// it is missing.
struct FaultScript {
    int status = 0;                  // 404, 500, 416...: answer this with a short text body
    std::string redirectTo;          // answer 302 with this location
    bool blankAfterColon = true;     // "Location: x" or "Location:x"
    bool chunked = false;            // chunked body, no length
    bool omitLength = false;         // no length; the body ends when the connection closes
    bool ignoreRange = false;        // 200 and the whole file even to a range request
    int64_t stallAfter = -1;         // stop sending after this many body bytes, stay connected
    int64_t dropAfter = -1;          // close after this many body bytes
    uint64_t headerLineDelayMs = 0;  // pause before each header line
    size_t paceBytes = 0;            // send the body in slices of this size...
    uint64_t paceDelayMs = 0;        // ...with this pause after each
    std::vector<std::string> extraHeaders;  // lines (without CR LF) added before the empty line
};

// A loopback HTTP/1.1 server for tests: listens on 127.0.0.1 at an ephemeral
// port, serves the files under `root` one connection per thread, and can be
// scripted per request to misbehave. Every connection is closed after its
// answer. Thread-safe; the destructor stops every connection and joins all
// threads.
class FaultHttpServer {
  public:
    explicit FaultHttpServer(std::string root);
    ~FaultHttpServer();
    FaultHttpServer(const FaultHttpServer&) = delete;
    FaultHttpServer& operator=(const FaultHttpServer&) = delete;

    uint16_t Port() const { return port_; }
    // "http://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;

    // Queues a script; each request takes the oldest one, or the default when none is left.
    void Push(FaultScript script);
    // The request headers received so far, in order of arrival.
    std::vector<std::string> Requests() const;
    bool WaitForRequests(size_t count, uint64_t timeoutMs = 10000) const;

  private:
    void AcceptLoop();
    void Serve(int fd);
    FaultScript Record(const std::string& request);
    void Respond(int fd, const std::string& request, const FaultScript& script);
    void ServeFile(int fd, const std::string& request, const FaultScript& script);
    bool SendHeader(int fd, const std::vector<std::string>& lines, const FaultScript& script);
    void SendBody(int fd, int file, int64_t start, int64_t length, const FaultScript& script);
    bool SendAll(int fd, const char* data, size_t length);
    bool Pause(uint64_t milliseconds);
    void HoldUntilPeerCloses(int fd);

    std::string root_;
    int listener_ = -1;
    int stop_ = -1;  // eventfd: readable once the server stops
    uint16_t port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<FaultScript> scripts_;
    std::vector<std::string> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace zarn::test
