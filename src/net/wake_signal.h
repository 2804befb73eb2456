#pragma once

namespace zarn {

// A signal that a thread can wait for together with a socket in one poll: an
// eventfd that stays readable from Raise until Consume. Without an eventfd
// (none could be made) waits end by their time-outs only. Raise and Consume
// are thread-safe.
class WakeSignal {
  public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    int Fd() const { return fd_; }
    void Raise();
    void Consume();

  private:
    int fd_;
};

}  // namespace zarn
