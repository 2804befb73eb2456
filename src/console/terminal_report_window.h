#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "app/report_window.h"

namespace zarn {

// Shows an update run on a terminal: the versions and status texts as lines, the
// transfer as one progress line (percent, rate, megabytes to go, ETA) redrawn in
// place, or, when the output is not a terminal, as a plain line at every tenth of
// the way; the log texts only when verbose. The same status texts coming again
// and again with nothing else between (a download retrying) are shown once. Notices are handled at
// once on the calling thread, so Send needs no waiting. Thread-safe.
class TerminalReportWindow : public ReportWindow {
  public:
    struct Options {
        bool terminal = false;  // redraw the progress line in place
        bool verbose = false;   // show the log texts
    };
    enum class Outcome { kRunning, kGameReady, kUpdateFailed };

    // `onOutcome` runs (on the notifying thread) when the run reports its end.
    TerminalReportWindow(std::FILE* out, Options options, std::function<void()> onOutcome = {});

    void Post(const Notice& notice) override;
    void Send(const Notice& notice) override;

    Outcome GetOutcome() const { return outcome_; }
    // Prints a line of the program's own below whatever is shown.
    void PrintLine(const std::string& text);
    // Ends an open progress line, so that the terminal is free for a question.
    void EndLine();

  private:
    void Handle(const Notice& notice, const char* format);
    void ShowVersion(Notification id, const std::string& line);
    void ShowStatus(const std::string& text);
    void SetRange(int64_t bound);
    void SetPosition(int64_t position);
    void ShowLog(const std::string& text);
    void Finish(Outcome outcome);
    int Percent() const;
    std::string ProgressText() const;
    void Write(const std::string& text);
    void BreakLine();

    std::FILE* out_;
    const Options options_;
    std::function<void()> onOutcome_;
    std::mutex mutex_;
    std::map<Notification, std::string> shownVersions_;
    std::set<std::string> retryStatuses_;  // shown since the last notice of another kind
    int64_t low_ = 0, high_ = 100, position_ = 0;
    bool rateKnown_ = false;
    const char* rateFormat_ = nullptr;  // the table's, valid for the life of the process
    uint32_t bytesPerSecond_ = 0;
    int64_t kilobytesToGo_ = 0;
    int lastPlainStep_ = -1;      // the tenth last printed as a plain line
    bool progressShown_ = false;  // the current line is the redrawn progress line
    bool lineOpen_ = false;       // the current line has text and no line end yet
    std::atomic<Outcome> outcome_{Outcome::kRunning};
};

}  // namespace zarn
