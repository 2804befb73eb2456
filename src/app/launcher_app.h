#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/named_lock.h"
#include "store/var_container.h"

namespace zarn {

struct StartupTimings {
    uint64_t handoverPauseMs = 3000;  // between copying the new launcher and starting it
};

// The launcher process's start-up: loads the text table (relative to the working
// directory, which main makes the program's directory), copies the window
// background, and then either finishes a hand-over or does a normal start with
// the single-instance check and the main window. Main thread only.
class ClauncherApp {
  public:
    using MainWindowRunner = std::function<void()>;

    explicit ClauncherApp(MainWindowRunner runMainWindow, StartupTimings timings = {});
    ~ClauncherApp();
    ClauncherApp(const ClauncherApp&) = delete;
    ClauncherApp& operator=(const ClauncherApp&) = delete;

    // `argumentText`: the arguments after the program name, joined with blanks.
    // Always returns 0 (FALSE): the process ends when it returns.
    int InitInstance(const std::string& argumentText);

  private:
    void RunHandover(const std::vector<std::string>& arguments);
    void RunNormalStart();

    MainWindowRunner runMainWindow_;
    StartupTimings timings_;
    std::unique_ptr<VarContainer> table_;
    platform::NamedLock instanceLock_{"zarn_launcher"};
};

}  // namespace zarn
