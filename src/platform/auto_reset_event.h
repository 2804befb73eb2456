#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zarn::platform {

// An event that releases one waiter per Set and then resets itself. Thread-safe.
class AutoResetEvent {
  public:
    void Set();
    // True when the event was set within `timeoutMs`; consumes the signal.
    bool Wait(uint64_t timeoutMs);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
};

}  // namespace zarn::platform
