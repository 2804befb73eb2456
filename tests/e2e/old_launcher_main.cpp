// Plays an installed launcher for the hand-over tests: it runs one update from its
// own directory, as the launcher's window does, with a window that only watches.
// The hand-over ends it with code 0 from inside the run; otherwise the code says
// how the run ended: 10 complete, 11 failed (WM_UPDATE_FAILED), 12 anything else.
// The request line of every fetch goes to stdout.
#include <atomic>
#include <cstdio>
#include <string>

#include "app/report_window.h"
#include "platform/program.h"
#include "platform/prompter.h"
#include "store/text_table.h"
#include "store/var_container.h"
#include "update/process.h"

namespace {

class WatchingWindow : public zarn::ReportWindow {
  public:
    void Post(const zarn::Notice& notice) override {
        if (notice.id == zarn::WM_UPDATE_FAILED) failed = true;
        if (notice.id == zarn::WM_GAME_READY) ready = true;
        if (notice.id == zarn::WM_LOG_TEXT && notice.text.rfind("GET ", 0) == 0) {
            std::printf("%s\n", notice.text.substr(0, notice.text.find('\r')).c_str());
            std::fflush(stdout);
        }
    }
    void Send(const zarn::Notice&) override {}
    std::atomic<bool> failed{false};
    std::atomic<bool> ready{false};
};

// Nobody is there to answer: reports go on, boxes retry.
class UnattendedPrompter : public zarn::platform::Prompter {
  public:
    zarn::platform::Answer Ask(const std::string&, const std::string&,
                               zarn::platform::Buttons buttons, zarn::platform::Icon) override {
        switch (buttons) {
            case zarn::platform::Buttons::kOk:
                return zarn::platform::Answer::kOk;
            case zarn::platform::Buttons::kYesNo:
                return zarn::platform::Answer::kYes;
            default:
                return zarn::platform::Answer::kRetry;
        }
    }
};

}  // namespace

int main() {
    const std::string directory = zarn::platform::ProgramDirectory();
    zarn::platform::ChangeDirectory(directory);
    zarn::VarContainer table;
    table.Load("launcher/launcher_table.xml");
    zarn::textTable = &table;
    UnattendedPrompter prompter;
    zarn::platform::ScopedPrompter scoped(prompter);
    WatchingWindow window;
    zarn::Process process(directory);
    if (process.Start(&window) != 1) return 12;
    const int result = process.WaitForRun();
    zarn::textTable = nullptr;
    if (result == 0 && window.ready) return 10;
    return window.failed ? 11 : 12;
}
