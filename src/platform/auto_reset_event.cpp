/*
 * Pairs a flag with a condition variable under one mutex; a Set made before Wait stays in the
 * flag, and the predicate wait ignores spurious wakeups.
 */
#include "platform/auto_reset_event.h"

#include <chrono>

namespace zarn::platform {

void AutoResetEvent::Set() {
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    // Notifying after the lock is released lets the woken waiter take the mutex at once.
    changed_.notify_one();
}

bool AutoResetEvent::Wait(uint64_t timeoutMs) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return signalled_; })) {
        return false;
    }
    signalled_ = false;
    return true;
}

}  // namespace zarn::platform
