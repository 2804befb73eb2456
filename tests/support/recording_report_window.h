#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "app/report_window.h"

namespace zarn::test {

// A ReportWindow that records every notice in arrival order, with whether it was
// sent or posted. Thread-safe.
class RecordingReportWindow : public ReportWindow {
  public:
    struct Entry {
        Notice notice;
        bool sent;
    };

    void Post(const Notice& notice) override;
    void Send(const Notice& notice) override;

    std::vector<Entry> Entries() const;
    std::vector<Notice> Of(Notification id) const;
    // Waits until `done` holds for the entries so far; false after `timeoutMs`.
    bool WaitUntil(const std::function<bool(const std::vector<Entry>&)>& done,
                   uint64_t timeoutMs = 10000) const;

  private:
    void Record(const Notice& notice, bool sent);
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Entry> entries_;
};

}  // namespace zarn::test
