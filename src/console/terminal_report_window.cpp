#include "console/terminal_report_window.h"

#include <algorithm>
#include <utility>

#include "store/text_table.h"
#include "util/format_text.h"

namespace zarn {
namespace {

constexpr int kBarWidth = 20;

// The table key of the format a notice is shown with, if any.
const char* FormatKeyOf(Notification id) {
    switch (id) {
        case WM_GAME_VERSION:
            return "GameVersion";
        case WM_LAUNCHER_VERSION:
            return "LauncherVersion";
        case WM_LATEST_GAME_VERSION:
            return "LatestGameVersion";
        case WM_LATEST_LAUNCHER_VERSION:
            return "LatestLauncherVersion";
        case WM_DOWNLOAD_RATE:
            return "DownloadProgress";
        default:
            return nullptr;
    }
}

std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

std::string Duration(int64_t seconds) {
    const int64_t hours = seconds / 3600, minutes = seconds / 60 % 60;
    return hours > 0 ? Format("%lld:%02lld:%02lld", hours, minutes, seconds % 60)
                     : Format("%lld:%02lld", minutes, seconds % 60);
}

}  // namespace

TerminalReportWindow::TerminalReportWindow(std::FILE* out, Options options,
                                           std::function<void()> onOutcome)
    : out_(out), options_(options), onOutcome_(std::move(onOutcome)) {}

// The format is looked up before the lock is taken: a missing key is reported
// through a box, and a box ends the progress line, which takes the lock.
void TerminalReportWindow::Post(const Notice& notice) {
    const char* key = FormatKeyOf(notice.id);
    const char* format = key != nullptr ? TableText(key) : nullptr;
    {
        std::lock_guard lock(mutex_);
        Handle(notice, format);
    }
    const bool ends = notice.id == WM_GAME_READY || notice.id == WM_UPDATE_FAILED;
    if (ends && onOutcome_) onOutcome_();
}

// Handled at once on the sender's thread: when Post returns, the notice is shown.
void TerminalReportWindow::Send(const Notice& notice) {
    Post(notice);
}

void TerminalReportWindow::Handle(const Notice& notice, const char* format) {
    if (notice.id != WM_STATUS_TEXT && notice.id != WM_LOG_TEXT) retryStatuses_.clear();
    switch (notice.id) {
        case WM_GAME_VERSION:
        case WM_LAUNCHER_VERSION:
        case WM_LATEST_GAME_VERSION:
        case WM_LATEST_LAUNCHER_VERSION:
            ShowVersion(notice.id, Format(format != nullptr ? format : "%s", notice.text));
            break;
        case WM_STATUS_TEXT:
            ShowStatus(notice.text);
            break;
        case WM_PROGRESS_RANGE:
            SetRange(static_cast<int32_t>(notice.wParam));
            break;
        case WM_PROGRESS_POS:
            SetPosition(static_cast<int32_t>(notice.wParam));
            break;
        case WM_DOWNLOAD_RATE:
            rateKnown_ = true;
            rateFormat_ = format;
            bytesPerSecond_ = static_cast<uint32_t>(notice.wParam);
            kilobytesToGo_ = static_cast<int32_t>(notice.lParam);
            break;
        case WM_LOG_TEXT:
            if (options_.verbose) ShowLog(notice.text);
            break;
        case WM_UPDATE_FAILED:
            Finish(Outcome::kUpdateFailed);
            break;
        case WM_GAME_READY:
            Finish(Outcome::kGameReady);
            break;
    }
}

// A label shows a version once; the same text sent again changes nothing.
void TerminalReportWindow::ShowVersion(Notification id, const std::string& line) {
    auto [shown, isNew] = shownVersions_.try_emplace(id, line);
    if (!isNew && shown->second == line) return;
    shown->second = line;
    BreakLine();
    Write(line + "\n");
}

// A new status belongs to a new stage: the rate of the previous transfer is gone.
// Attempts that keep failing repeat the same few texts with nothing in between;
// each is shown once.
void TerminalReportWindow::ShowStatus(const std::string& text) {
    rateKnown_ = false;
    lastPlainStep_ = -1;
    if (!retryStatuses_.insert(text).second) return;
    BreakLine();
    std::string line = WithoutCarriageReturns(text);
    if (!line.ends_with('\n')) line += '\n';
    Write(line);
}

void TerminalReportWindow::SetRange(int64_t bound) {
    low_ = std::min<int64_t>(0, bound);
    high_ = std::max<int64_t>(0, bound);
    lastPlainStep_ = -1;
}

// A position outside the range (one that came before its bound) is dropped.
void TerminalReportWindow::SetPosition(int64_t position) {
    if (position < low_ || position > high_) return;
    position_ = position;
    if (options_.terminal) {
        if (!progressShown_) BreakLine();
        Write("\r" + ProgressText() + "\033[K");
        progressShown_ = lineOpen_ = true;
        return;
    }
    const int step = Percent() / 10;
    if (step == lastPlainStep_) return;
    lastPlainStep_ = step;
    Write(ProgressText() + "\n");
}

void TerminalReportWindow::ShowLog(const std::string& text) {
    if (progressShown_) BreakLine();
    const std::string shown = WithoutCarriageReturns(text);
    Write(shown);
    lineOpen_ = !shown.empty() && !shown.ends_with('\n');
}

void TerminalReportWindow::Finish(Outcome outcome) {
    BreakLine();
    outcome_ = outcome;
}

int TerminalReportWindow::Percent() const {
    if (high_ == low_) return 100;
    return static_cast<int>((position_ - low_) * 100 / (high_ - low_));
}

std::string TerminalReportWindow::ProgressText() const {
    const int percent = Percent();
    const int filled = percent * kBarWidth / 100;
    std::string text = Format("%3d%% [", percent) + std::string(filled, '#') +
                       std::string(kBarWidth - filled, ' ') + "]";
    if (!rateKnown_) return text;
    // The last rate report comes before the final position: once complete, nothing is to go.
    const int64_t kilobytesToGo = position_ == high_ ? 0 : kilobytesToGo_;
    if (rateFormat_ != nullptr) {
        text += " " + Format(rateFormat_, bytesPerSecond_ / 1024.0,
                             static_cast<double>(kilobytesToGo) / 1024.0);
    }
    if (kilobytesToGo <= 0) return text + ", ETA 0:00";
    if (bytesPerSecond_ == 0) return text + ", ETA --:--";
    // Rounded up: a transfer with bytes to go is never shown as done.
    return text + ", ETA " +
           Duration((kilobytesToGo * 1024 + bytesPerSecond_ - 1) / bytesPerSecond_);
}

void TerminalReportWindow::PrintLine(const std::string& text) {
    std::lock_guard lock(mutex_);
    BreakLine();
    Write(text + "\n");
}

void TerminalReportWindow::EndLine() {
    std::lock_guard lock(mutex_);
    BreakLine();
}

void TerminalReportWindow::BreakLine() {
    if (lineOpen_) Write("\n");
    lineOpen_ = progressShown_ = false;
}

void TerminalReportWindow::Write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

}  // namespace zarn
