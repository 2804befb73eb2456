#include "update/update_log.h"

#include <cstdio>
#include <ctime>
#include <string_view>

#include "util/format_text.h"

namespace zarn {
namespace {

// A request's first line is "<method> <target> HTTP/1.x"; a response's starts
// with "HTTP/".
bool IsRequest(std::string_view text) {
    const std::string_view firstLine = text.substr(0, text.find_first_of("\r\n"));
    return !firstLine.starts_with("HTTP/") && firstLine.find(" HTTP/") != std::string_view::npos;
}

std::string TimestampLine() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S %z", &local);
    return std::string("---- ") + stamp + " ----\r\n";
}

}  // namespace

UpdateLog::UpdateLog(ReportWindow& inner, const std::string& installDirectory)
    : inner_(inner), path_(installDirectory + "launcher/update.log") {}

// The text is on disk before the window hears of it, so whatever reacts to the
// notice finds the log complete.
void UpdateLog::Post(const Notice& notice) {
    if (notice.id == WM_LOG_TEXT) Append(notice.text);
    inner_.Post(notice);
}

void UpdateLog::Send(const Notice& notice) {
    if (notice.id == WM_LOG_TEXT) Append(notice.text);
    inner_.Send(notice);
}

void UpdateLog::Append(const std::string& text) {
    std::lock_guard lock(mutex_);
    std::string entry = !wroteAny_ || IsRequest(text) ? TimestampLine() + text : text;
    // A single oversized text is cut so that the file still stays below the limit.
    CutUtf8(entry, kMaxBytes - 1);
    if (!MakeRoomFor(entry.size())) return;
    const int64_t end = file_.Size();
    if (end >= 0 && file_.WriteFullyAt(entry.data(), entry.size(), static_cast<uint64_t>(end))) {
        wroteAny_ = true;
    }
}

bool UpdateLog::MakeRoomFor(uint64_t bytes) {
    if (!file_.IsOpen()) file_ = platform::File::Open(path_, platform::File::Mode::kOpenOrCreate);
    if (!file_.IsOpen()) return false;
    const int64_t size = file_.Size();
    if (size >= 0 && static_cast<uint64_t>(size) + bytes < kMaxBytes) return true;
    file_.Close();
    std::rename(path_.c_str(), (path_ + ".1").c_str());
    file_ = platform::File::Open(path_, platform::File::Mode::kCreate);
    return file_.IsOpen();
}

}  // namespace zarn
