#pragma once

#include "app/notification.h"

namespace zarn {

// Where the engine's notifications go. Called from the engine's threads;
// implementations are thread-safe. Notices of one sender are handled in order.
class ReportWindow {
  public:
    virtual ~ReportWindow() = default;
    // Queues the notice and returns at once.
    virtual void Post(const Notice& notice) = 0;
    // Returns once the receiver has handled the notice.
    virtual void Send(const Notice& notice) = 0;
};

}  // namespace zarn
