#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "app/report_window.h"

namespace zarn {

// Notices when the run can no longer get anywhere: the download task tries an
// unreachable server (or one that refuses the file) again and again without end,
// and only its status and log texts come. When such texts have been all there
// was for `limitMs`, the run counts as stalled. A question waiting for an answer
// (no texts at all) never counts. Forwards every notice to `inner`. Thread-safe.
class StalledRunGuard : public ReportWindow {
  public:
    // `limitMs` 0: never stalled. `onStalled` runs once, on the notifying thread.
    StalledRunGuard(ReportWindow& inner, uint64_t limitMs, std::function<void()> onStalled = {});

    void Post(const Notice& notice) override;
    void Send(const Notice& notice) override;

    bool Stalled() const { return stalled_; }

  private:
    void Watch(const Notice& notice);

    ReportWindow& inner_;
    const uint64_t limitMs_;
    std::function<void()> onStalled_;
    std::mutex mutex_;
    uint64_t lastProgressMs_;
    std::atomic<bool> stalled_{false};
};

}  // namespace zarn
