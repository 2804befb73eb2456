#pragma once

#include <atomic>
#include <cstddef>

#include "app/report_window.h"

namespace zarn {

// Stands between a download and the window while a file is fetched that the server
// may simply not publish (a signature). The download task asks again without end
// when an answer is an error; this watch passes every notice on and, once every
// address of the list has answered that it does not have the file (404 or 410),
// sets the download's cancel flag so that the fetch ends unfinished.
// Thread-safe: notices come from the download thread.
class NotFoundWatch : public ReportWindow {
  public:
    NotFoundWatch(ReportWindow* window, std::atomic<int>& cancel, size_t addressCount);

    void Post(const Notice& notice) override;
    void Send(const Notice& notice) override;

    // True when the watch cancelled the download.
    bool NotFound() const { return notFound_; }

  private:
    ReportWindow* window_;
    std::atomic<int>& cancel_;
    const size_t addressCount_;
    std::atomic<size_t> notFoundAnswers_{0};
    std::atomic<bool> notFound_{false};
};

}  // namespace zarn
