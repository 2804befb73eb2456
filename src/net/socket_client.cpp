/*
 * Runs one non-blocking IPv4 TCP connection on three threads. ConnectThread connects and then
 * starts SendThread, which writes sendQueue_ blocks to the socket, and ReceiveThread, which fills
 * receiveQueue_. The receive mode follows expected_: while it is negative, each header line
 * becomes one block until the empty line; while it is positive, raw body chunks are queued and
 * expected_ counts down. Close raises the stop flags, signal and queue wakes so every thread
 * returns and can be joined, and Start and Reset call Close before Init for that reason.
 * connected_ becomes false when either worker ends.
 */
#include "net/socket_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"
#include "platform/last_error.h"
#include "util/report_error.h"

namespace zarn {
namespace {

bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

SocketClient::SocketClient(const NetTimings& timings)
    : timings_(timings), receiveBuffer_(kReceiveBufferSize) {}

SocketClient::~SocketClient() {
    Close();
}

// Clears every flag and drains both signals, so a stop raised by the previous Close does not end
// the new threads' first wait. connectEnded_ starts true because no connect thread exists yet.
bool SocketClient::Init() {
    hostAddress_.clear();
    stopConnect_ = false;
    stopSend_ = false;
    stopReceive_ = false;
    connected_ = false;
    connectEnded_ = true;
    expected_ = -1;
    stopSignal_.Consume();
    wakeSignal_.Consume();
    connectDone_.Wait(0);

    sendQueue_ = std::make_unique<BlockQueue>();
    receiveQueue_ = std::make_unique<BlockQueue>();
    // Non-blocking mode makes connect, send and recv return at once, so all waiting goes through
    // poll, where the stop signal can break it.
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        platform::RecordErrno();
        ReportError("could not create socket\r\n");
        // Dropping the queues leaves the client without queues, the same state Close leaves it in.
        sendQueue_.reset();
        receiveQueue_.reset();
        return false;
    }
    // A zero linger time makes closing reset the connection at once.
    const int on = 1;
    const linger noLinger{1, 0};
    ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(socket_, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    if (::setsockopt(socket_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
        platform::RecordErrno();
        ReportError("Winsock error Socket SetOpt failed");
        return false;
    }
    // The rate window restarts with each new socket.
    rateTick_ = platform::NowMs();
    rateCount_ = 0;
    receiveRate_ = 0;
    return true;
}

void SocketClient::Start(const std::string& address, uint16_t port) {
    // Close joins the old threads before Init replaces the socket and queues they use.
    Close();
    Init();
    hostAddress_ = address;
    port_ = port;
    // Set before the thread starts, so the connect shows as in progress from the moment Start
    // returns.
    connectEnded_ = false;
    connectThread_ = std::thread(&SocketClient::ConnectThread, this);
}

void SocketClient::Reset() {
    Close();
    Init();
}

void SocketClient::Close() {
    // Flags and wakes come before the joins, so threads blocked in poll or in queue waits return
    // at once instead of after their timeouts.
    stopConnect_ = true;
    stopSend_ = true;
    stopReceive_ = true;
    stopSignal_.Raise();
    if (sendQueue_) sendQueue_->Wake();
    if (receiveQueue_) receiveQueue_->Wake();
    for (std::thread* thread : {&connectThread_, &sendThread_, &receiveThread_}) {
        if (thread->joinable()) thread->join();
    }
    // The socket is closed only after every thread is joined, so none reads from a closed
    // descriptor.
    CloseSocket();
    connected_ = false;
    sendQueue_.reset();
    receiveQueue_.reset();
}

// Shuts down the write side and then closes; with the zero linger set in Init, the close resets
// the connection.
void SocketClient::CloseSocket() {
    if (socket_ < 0) return;
    ::shutdown(socket_, SHUT_WR);
    ::close(socket_);
    socket_ = -1;
}

void SocketClient::SetExpected(int64_t bytes) {
    expected_ = bytes;
    // Raising the signal pulls the receive thread out of its idle or socket wait, so it rereads
    // expected_ and switches mode at once.
    wakeSignal_.Raise();
}

void SocketClient::ConnectThread() {
    if (AwaitConnect()) {
        // Set before the workers exist, so a worker that fails at once leaves 0.
        connected_ = true;
        sendThread_ = std::thread(&SocketClient::SendThread, this);
        receiveThread_ = std::thread(&SocketClient::ReceiveThread, this);
    }
    // Set whether or not the connect succeeded, so callers see the end of a failed connect too.
    connectEnded_ = true;
    connectDone_.Set();
}

bool SocketClient::AwaitConnect() {
    if (socket_ < 0) return false;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port_);
    if (::inet_pton(AF_INET, hostAddress_.c_str(), &peer.sin_addr) != 1) {
        ReportError("[c] invalid IP:[%s]\r\n", hostAddress_);
        return false;
    }
    // A connect can succeed immediately, for example to a local peer.
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
        return true;
    }
    // EINPROGRESS is the normal non-blocking answer; any other error fails at once.
    if (errno != EINPROGRESS && errno != EINTR) return false;
    // The connect is bounded by connectWaits socket waits: with the defaults, 64 × 150 ms is about
    // 9.6 s.
    for (int wait = 0; wait < timings_.connectWaits; ++wait) {
        const WaitResult result = WaitForSocket(POLLOUT, false);
        if (result == WaitResult::kReady) {
            // A refused connection also reports writable; its error tells.
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &size);
            return error == 0;
        }
        // The stop signal or stopConnect_ ends the connect before the count runs out.
        if (result == WaitResult::kStop || stopConnect_) return false;
    }
    return false;
}

void SocketClient::SendThread() {
    std::vector<char> block;
    while (!stopSend_) {
        // With nothing queued, it waits up to eventWaitMs for a block and then rechecks stopSend_.
        if (!sendQueue_->Take(block)) {
            sendQueue_->Wait(timings_.eventWaitMs);
            continue;
        }
        // A failed send ends the thread, and connected_ drops to false.
        if (!SendBlock(block)) break;
    }
    connected_ = false;
}

bool SocketClient::SendBlock(const std::vector<char>& block) {
    size_t done = 0;
    // Partial sends continue from `done`. EAGAIN and ENOBUFS wait for writability, EINTR retries,
    // and MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
    while (done < block.size() && !stopSend_) {
        const ssize_t sent =
            ::send(socket_, block.data() + done, block.size() - done, MSG_NOSIGNAL);
        if (sent >= 0) {
            done += static_cast<size_t>(sent);
        } else if (WouldBlock(errno) || errno == ENOBUFS) {
            WaitForSocket(POLLOUT, false);
        } else if (errno != EINTR) {
            ::shutdown(socket_, SHUT_WR);
            return false;
        }
    }
    return true;
}

void SocketClient::ReceiveThread() {
    // After the empty line, no more lines are read. The thread idles until SetExpected gives a
    // positive count.
    bool linesOver = false;
    while (!stopReceive_) {
        RollRateWindow();
        const int64_t expected = expected_.load();
        if (expected > 0) {
            if (!ReceiveCounted()) break;
        } else if (expected < 0 && !linesOver) {
            // Straight on with the next line: the waits inside are for idle time only.
            const LineResult result = ReceiveLine();
            if (result == LineResult::kEnded) break;
            linesOver = result == LineResult::kEmptyLine;
        } else {
            WaitWhileIdle();
        }
    }
    connected_ = false;
}

SocketClient::LineResult SocketClient::ReceiveLine() {
    size_t length = 0;
    bool continued = false;  // part of this line was queued already (a line longer than the buffer)
    while (!stopReceive_) {
        // Reading one byte per recv stops exactly at the line end, so body bytes stay in the
        // socket for ReceiveCounted.
        const ssize_t got = ::recv(socket_, receiveBuffer_.data() + length, 1, 0);
        if (got == 1) {
            ++rateCount_;
            ++length;
            if (receiveBuffer_[length - 1] == '\n') {
                receiveQueue_->Put(receiveBuffer_.data(), length);
                // A line counts as empty only if it is a whole LF or CRLF line, not the tail of a
                // longer line.
                const bool empty =
                    !continued && (length == 1 || (length == 2 && receiveBuffer_[0] == '\r'));
                return empty ? LineResult::kEmptyLine : LineResult::kLine;
            }
            // When the buffer fills, the piece is queued and the line continues. `continued` keeps
            // its closing "\n" piece from counting as the empty line.
            if (length == receiveBuffer_.size()) {
                receiveQueue_->Put(receiveBuffer_.data(), length);
                length = 0;
                continued = true;
            }
            continue;
        }
        if (got == 0) return LineResult::kEnded;
        if (errno == EINTR) continue;
        if (!WouldBlock(errno)) {
            ::shutdown(socket_, SHUT_WR);
            return LineResult::kEnded;
        }
        const WaitResult result = WaitForSocket(POLLIN, true);
        if (result == WaitResult::kStop) return LineResult::kEnded;
        // A timeout or wake with nothing read returns kIdle, so the thread rereads expected_.
        // Mid-line, it keeps waiting for the rest.
        if (result != WaitResult::kReady && length == 0 && !continued) return LineResult::kIdle;
    }
    return LineResult::kEnded;
}

// Returns true once expected_ reaches 0 or below, and false on stop, peer close or a socket error.
bool SocketClient::ReceiveCounted() {
    for (;;) {
        const int64_t expected = expected_.load();
        if (expected <= 0) return true;
        RollRateWindow();
        if (stopReceive_) return false;
        // Body bytes are read only while the queue is under kQueueLimit, so a slow consumer keeps
        // the rest in the socket. A timeout loops back to recheck stop and expected_.
        if (!receiveQueue_->WaitForRoom(kQueueLimit, timings_.eventWaitMs)) continue;
        // At most the remaining count is read: with 300 bytes expected and a larger buffer, one
        // recv asks for 300 and takes nothing past the body.
        const size_t size = static_cast<size_t>(
            std::min<int64_t>(expected, static_cast<int64_t>(receiveBuffer_.size())));
        const ssize_t got = ::recv(socket_, receiveBuffer_.data(), size, 0);
        if (got > 0) {
            expected_ -= got;
            rateCount_ += static_cast<uint32_t>(got);
            receiveQueue_->Put(receiveBuffer_.data(), static_cast<size_t>(got));
            continue;
        }
        if (got == 0) return false;
        if (errno == EINTR) continue;
        if (!WouldBlock(errno)) {
            ::shutdown(socket_, SHUT_WR);
            return false;
        }
        // A wake or timeout loops back, so an expected_ lowered by SetExpected takes effect at
        // once.
        if (WaitForSocket(POLLIN, true) == WaitResult::kStop) return false;
    }
}

// Polls the socket, the stop signal and, if wakeable, the wake signal; poll ignores the -1
// descriptor. Stop takes precedence over wake, and wake over readiness. A timeout or poll error
// gives kTimeout.
SocketClient::WaitResult SocketClient::WaitForSocket(short events, bool wakeable) {
    pollfd fds[3] = {{socket_, events, 0},
                     {stopSignal_.Fd(), POLLIN, 0},
                     {wakeable ? wakeSignal_.Fd() : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 3, static_cast<int>(timings_.socketWaitMs));
    if (ready <= 0) return WaitResult::kTimeout;
    if (fds[1].revents != 0) return WaitResult::kStop;
    if (fds[2].revents != 0) {
        // Consumed so the next wait does not return at once.
        wakeSignal_.Consume();
        return WaitResult::kWake;
    }
    return WaitResult::kReady;
}

// Returns on stop, on wake, or after eventWaitMs. The stop signal is left raised, so every later
// wait also returns at once until Init consumes it.
void SocketClient::WaitWhileIdle() {
    pollfd fds[2] = {{stopSignal_.Fd(), POLLIN, 0}, {wakeSignal_.Fd(), POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(timings_.eventWaitMs)) > 0 && fds[1].revents != 0) {
        wakeSignal_.Consume();
    }
}

// receiveRate_ holds the byte count of the last full window; with the default 1000 ms window, that
// is bytes per second.
void SocketClient::RollRateWindow() {
    const uint64_t now = platform::NowMs();
    if (now - rateTick_ < timings_.rateWindowMs) return;
    receiveRate_ = rateCount_;
    rateCount_ = 0;
    rateTick_ = now;
}

}  // namespace zarn
