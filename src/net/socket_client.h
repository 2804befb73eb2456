#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/block_queue.h"
#include "net/net_timings.h"
#include "net/wake_signal.h"
#include "platform/auto_reset_event.h"

namespace zarn {

// One outgoing IPv4 TCP connection on a non-blocking socket, driven by its own
// threads: a short-lived connect thread, a send thread that drains the send
// queue into the socket and a receive thread that fills the receive queue.
// The receive thread starts in line mode (one block per text line, read one
// byte at a time so nothing past the lines leaves the socket); a run of lines
// ends at an empty line. SetExpected switches it to counted mode, which reads
// exactly that many bytes in large blocks. Knows nothing of HTTP.
//
// All operations run on the owner's thread; the owner never touches the socket.
class SocketClient {
  public:
    static constexpr size_t kReceiveBufferSize = 524288;
    // The receive thread pauses while this much is queued and not yet taken,
    // so a slow disk cannot make the queue grow without bound.
    static constexpr size_t kQueueLimit = 64 * kReceiveBufferSize;

    explicit SocketClient(const NetTimings& timings);
    ~SocketClient();
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    // Creates the queues and the socket. Only on a closed client. False with
    // the reason reported through the error report.
    bool Init();
    // Close, Init, then connects to `address` (a dotted quad) and `port` on the
    // connect thread. The outcome shows in Connected and ConnectEnded.
    void Start(const std::string& address, uint16_t port);
    // Close then Init: an idle client ready for the next Start.
    void Reset();
    // Stops and joins every thread, closes the socket, drops the queues.
    void Close();

    // 1 from a successful connect until a worker thread ends.
    bool Connected() const { return connected_.load(); }
    // True once the connect thread of the last Start has finished, or when no
    // connect was started since the last Init.
    bool ConnectEnded() const { return connectEnded_.load(); }
    // Waits at most `timeoutMs` for the connect thread to finish.
    void WaitForConnectEnd(uint64_t timeoutMs) { connectDone_.Wait(timeoutMs); }
    // Bytes received in the latest complete rate window.
    uint32_t ReceiveRate() const { return receiveRate_.load(); }

    // Null while closed.
    BlockQueue* SendQueue() { return sendQueue_.get(); }
    BlockQueue* ReceiveQueue() { return receiveQueue_.get(); }

    // Counted mode for `bytes` more bytes (0: read nothing). The receive thread
    // must be idle: at the end of a run of lines or of a counted read.
    void SetExpected(int64_t bytes);

  private:
    enum class LineResult { kLine, kEmptyLine, kIdle, kEnded };
    enum class WaitResult { kReady, kTimeout, kWake, kStop };

    void ConnectThread();
    bool AwaitConnect();
    void SendThread();
    bool SendBlock(const std::vector<char>& block);
    void ReceiveThread();
    LineResult ReceiveLine();
    bool ReceiveCounted();
    WaitResult WaitForSocket(short events, bool wakeable);
    void WaitWhileIdle();
    void RollRateWindow();
    void CloseSocket();

    const NetTimings timings_;
    std::vector<char> receiveBuffer_;
    std::string hostAddress_;
    uint16_t port_ = 0;
    int socket_ = -1;
    std::unique_ptr<BlockQueue> sendQueue_;
    std::unique_ptr<BlockQueue> receiveQueue_;
    std::thread connectThread_;
    std::thread sendThread_;
    std::thread receiveThread_;
    WakeSignal stopSignal_;  // raised by Close; every socket wait returns at once
    WakeSignal wakeSignal_;  // raised by SetExpected; consumed by the receive thread
    platform::AutoResetEvent connectDone_;
    std::atomic<bool> stopConnect_{false};
    std::atomic<bool> stopSend_{false};
    std::atomic<bool> stopReceive_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> connectEnded_{true};
    std::atomic<int64_t> expected_{-1};
    std::atomic<uint32_t> receiveRate_{0};
    uint64_t rateTick_ = 0;   // receive thread only
    uint32_t rateCount_ = 0;  // receive thread only
};

}  // namespace zarn
