#pragma once

namespace zarn {

// A signal that a thread can wait for together with a socket in one poll: an
// eventfd that stays readable from Raise until Consume. Raise and Consume are
// thread-safe.
class WakeSignal {
  public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    bool Valid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Raise();
    void Consume();

  private:
    int fd_;
};

}  // namespace zarn
