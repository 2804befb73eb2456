#include "loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zarn::test {

LoopbackPeer::LoopbackPeer(std::function<void(int fd)> talk)
    : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // `sin_port` stays 0 so the kernel picks a free port, which `getsockname` reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("the loopback peer cannot listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, talk = std::move(talk)] {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        // The descriptor is published before `talk` runs, so the destructor can shut it down under
        // a blocked `talk`.
        connection_ = fd;
        talk(fd);
        // Hang up, but keep the descriptor until the destructor: it may still shut it down.
        ::shutdown(fd, SHUT_RDWR);
    });
}

LoopbackPeer::~LoopbackPeer() {
    // Ends an accept that never got its connection, or a talk still waiting.
    ::shutdown(listener_, SHUT_RDWR);
    if (const int fd = connection_.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
    thread_.join();
    if (const int fd = connection_.load(); fd >= 0) ::close(fd);
    ::close(listener_);
}

void LoopbackPeer::Send(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL avoids SIGPIPE when the client has gone. Partial sends loop, and an error
        // or zero stops silently.
        const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return;
        done += static_cast<size_t>(sent);
    }
}

void LoopbackPeer::DrainUntilClosed(int fd) {
    char buffer[4096];
    // Returns on an orderly close (0) or an error such as a reset (-1).
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
}

}  // namespace zarn::test
