/*
 * Forwards each notice first, then measures how long only status and log texts have come since the
 * last notice of another kind.
 */
#include "console/stalled_run_guard.h"

#include <utility>

#include "platform/clock.h"

namespace zarn {

StalledRunGuard::StalledRunGuard(ReportWindow& inner, uint64_t limitMs,
                                 std::function<void()> onStalled)
    : inner_(inner),
      limitMs_(limitMs),
      onStalled_(std::move(onStalled)),
      lastProgressMs_(platform::NowMs()) {}

void StalledRunGuard::Post(const Notice& notice) {
    inner_.Post(notice);
    Watch(notice);
}

void StalledRunGuard::Send(const Notice& notice) {
    inner_.Send(notice);
    Watch(notice);
}

void StalledRunGuard::Watch(const Notice& notice) {
    const uint64_t now = platform::NowMs();
    {
        std::lock_guard lock(mutex_);
        if (notice.id != WM_STATUS_TEXT && notice.id != WM_LOG_TEXT) {
            lastProgressMs_ = now;
            return;
        }
        // This is an unsigned difference from the last progress time, which starts at
        // construction. With a limit of 60000 and no other notice, a text arriving 60000 ms later
        // trips the guard.
        if (limitMs_ == 0 || now - lastProgressMs_ < limitMs_) return;
    }
    // The exchange lets onStalled_ run at most once, and it runs outside the lock.
    if (!stalled_.exchange(true) && onStalled_) onStalled_();
}

}  // namespace zarn
