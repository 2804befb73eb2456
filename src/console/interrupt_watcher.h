#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace zarn {

// Turns Ctrl-C (SIGINT) and SIGTERM into a request to stop, outside any signal
// handler: both are blocked in the constructing thread and in every thread it
// starts afterwards, and a thread of this object takes them with sigtimedwait.
// The first one runs `onInterrupt` on that thread; a second one, for when the stop
// itself waits on something (a question nobody answers), ends the process at once
// with 130. Construct before any other thread; the destructor puts the old signal
// mask back, so that programs started later get the usual signals.
class InterruptWatcher {
  public:
    explicit InterruptWatcher(std::function<void()> onInterrupt);
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    bool Interrupted() const { return interrupted_; }

  private:
    void Watch(std::stop_token stop);

    sigset_t watched_{};
    sigset_t previousMask_{};
    std::function<void()> onInterrupt_;
    std::atomic<bool> interrupted_{false};
    std::jthread thread_;
};

}  // namespace zarn
