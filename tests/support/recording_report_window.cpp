/*
 * Records every notice posted or sent to the report window under a mutex and wakes any waiters.
 * Tests on one thread can then inspect or wait for notices that other threads deliver.
 */
#include "recording_report_window.h"

#include <chrono>

namespace zarn::test {

void RecordingReportWindow::Post(const Notice& notice) {
    Record(notice, false);
}

void RecordingReportWindow::Send(const Notice& notice) {
    Record(notice, true);
}

void RecordingReportWindow::Record(const Notice& notice, bool sent) {
    {
        std::lock_guard lock(mutex_);
        entries_.push_back({notice, sent});
    }
    // Notifying after the lock is released lets a woken waiter take the mutex at once.
    changed_.notify_all();
}

std::vector<RecordingReportWindow::Entry> RecordingReportWindow::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<Notice> RecordingReportWindow::Of(Notification id) const {
    std::lock_guard lock(mutex_);
    std::vector<Notice> matching;
    for (const Entry& entry : entries_) {
        if (entry.notice.id == id) matching.push_back(entry.notice);
    }
    return matching;
}

bool RecordingReportWindow::WaitUntil(const std::function<bool(const std::vector<Entry>&)>& done,
                                      uint64_t timeoutMs) const {
    std::unique_lock lock(mutex_);
    // The predicate runs under the lock once before waiting and again on each wake; at timeout,
    // the result is the predicate's last value.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return done(entries_); });
}

}  // namespace zarn::test
