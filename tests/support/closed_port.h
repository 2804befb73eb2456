#pragma once

#include <cstdint>
#include <string>

namespace zarn::test {

// A loopback port that is bound but never listens: every connection to it is
// refused at once, and nothing else can take the port while the object lives.
class ClosedPort {
  public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    uint16_t Port() const { return port_; }
    // "http://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

}  // namespace zarn::test
