#include "update/not_found_watch.h"

#include <string_view>

#include "net/http_header.h"

namespace zarn {
namespace {

constexpr int kNotFound = 404;
constexpr int kGone = 410;

}  // namespace

NotFoundWatch::NotFoundWatch(ReportWindow* window, std::atomic<int>& cancel, size_t addressCount)
    : window_(window), cancel_(cancel), addressCount_(addressCount) {}

// Response headers reach the window as log texts; requests are log texts too, but
// they carry no status line.
void NotFoundWatch::Post(const Notice& notice) {
    if (notice.id == WM_LOG_TEXT && std::string_view(notice.text).starts_with("HTTP/")) {
        const int status = StatusCode(notice.text);
        if ((status == kNotFound || status == kGone) && ++notFoundAnswers_ >= addressCount_) {
            notFound_ = true;
            cancel_ = 1;
        }
    }
    if (window_ != nullptr) window_->Post(notice);
}

void NotFoundWatch::Send(const Notice& notice) {
    if (window_ != nullptr) window_->Send(notice);
}

}  // namespace zarn
