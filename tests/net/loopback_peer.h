#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace zarn::test {

// The far end of one loopback TCP connection, driven by a test script: accepts
// one connection on 127.0.0.1 and runs `talk` with its (blocking) socket on its
// own thread, then closes it. The destructor ends the conversation (the
// socket is shut down under `talk`) and joins that thread.
class LoopbackPeer {
  public:
    explicit LoopbackPeer(std::function<void(int fd)> talk);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    uint16_t Port() const { return port_; }

    static void Send(int fd, const std::string& bytes);
    // Reads until the other side closes or resets the connection.
    static void DrainUntilClosed(int fd);

  private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<int> connection_{-1};
    std::thread thread_;
};

}  // namespace zarn::test
