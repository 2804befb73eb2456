#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "app/report_window.h"
#include "platform/file.h"

namespace zarn {

// Keeps the run's log texts for support: forwards every notice to the window it
// wraps and appends every WM_LOG_TEXT text to "launcher/update.log" of the
// installation, with a timestamp line before each HTTP request (so once per fetch
// and per attempt). Before the file would reach 1 MiB it becomes "update.log.1"
// (replacing an older one) and a new file begins. Failing to write the log never
// disturbs the run. Thread-safe.
class UpdateLog : public ReportWindow {
  public:
    static constexpr uint64_t kMaxBytes = 1024 * 1024;

    // `installDirectory` ends with '/'.
    UpdateLog(ReportWindow& inner, const std::string& installDirectory);

    void Post(const Notice& notice) override;
    void Send(const Notice& notice) override;

    const std::string& Path() const { return path_; }

  private:
    void Append(const std::string& text);
    bool MakeRoomFor(uint64_t bytes);

    ReportWindow& inner_;
    const std::string path_;
    std::mutex mutex_;
    platform::File file_;
    bool wroteAny_ = false;
};

}  // namespace zarn
