/*
 * Runs one update from the terminal. RunUpdateCommand starts the interrupt watcher before anything
 * else. Prepare then changes into the installation, loads its text table and takes the instance
 * lock. RunProcess stacks the terminal window, the stall guard and the update log, starts the
 * process, and polls for one of three endings. The watcher, the window and the guard all set the
 * same wake event, so the poll loop reacts at once rather than after its full second.
 */
#include "console/update_command.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "console/console_prompter.h"
#include "console/interrupt_watcher.h"
#include "console/launcher_replacer.h"
#include "console/stalled_run_guard.h"
#include "console/terminal_report_window.h"
#include "platform/auto_reset_event.h"
#include "platform/last_error.h"
#include "platform/named_lock.h"
#include "platform/program.h"
#include "store/text_table.h"
#include "update/process.h"
#include "update/update_log.h"

namespace zarn {
namespace {

constexpr const char* kTablePath = "launcher/launcher_table.xml";
// This is the upper bound on how late WaitForEnding notices an ending; the wake event usually cuts
// the wait short.
constexpr uint64_t kOutcomePollMs = 1000;

void Complain(const std::string& text) {
    std::fprintf(stderr, "zarn-update: %s\n", text.c_str());
}

// The installation's text table as the global one, for as long as the command runs.
class InstalledTextTable {
  public:
    InstalledTextTable() = default;
    ~InstalledTextTable() {
        // The global is cleared only while it still points at this table.
        if (textTable == &table_) {
            textTable = nullptr;
            tableLoaded = 0;
        }
    }
    InstalledTextTable(const InstalledTextTable&) = delete;
    InstalledTextTable& operator=(const InstalledTextTable&) = delete;

    bool Load() {
        // Any result other than 1 leaves the global table as it was.
        if (table_.Load(kTablePath) != 1) return false;
        textTable = &table_;
        tableLoaded = 1;
        return true;
    }

  private:
    VarContainer table_;
};

// Everything before the run: the installation as working directory, its text
// table and the single-instance lock.
bool Prepare(const UpdateOptions& options, InstalledTextTable& table,
             platform::NamedLock& instanceLock) {
    // This must come first: the table path and the run's relative paths are resolved against the
    // installation.
    if (!platform::ChangeDirectory(options.installDirectory)) {
        Complain(options.installDirectory + ": " + std::strerror(platform::LastError()));
        return false;
    }
    if (!table.Load()) {
        // installDirectory ends with '/', so the concatenation yields the table's full path.
        Complain(options.installDirectory + kTablePath + " could not be loaded");
        return false;
    }
    if (!instanceLock.TryAcquire()) {
        const char* caption = TableText("Warning");
        const char* text = TableText("AlreadyRunning");
        std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "",
                     text != nullptr ? text : "");
        return false;
    }
    return true;
}

enum class Ending { kReported, kInterrupted, kStalled };

// Waits until the run reports its end, Ctrl-C comes, or the run has stalled.
Ending WaitForEnding(const TerminalReportWindow& window, const InterruptWatcher& watcher,
                     const StalledRunGuard& guard, platform::AutoResetEvent& wake) {
    for (;;) {
        if (window.GetOutcome() != TerminalReportWindow::Outcome::kRunning) {
            return Ending::kReported;
        }
        if (watcher.Interrupted()) return Ending::kInterrupted;
        if (guard.Stalled()) return Ending::kStalled;
        wake.Wait(kOutcomePollMs);
    }
}

// Runs the update and turns its ending into the exit status.
int RunProcess(const UpdateOptions& options, std::unique_ptr<InterruptWatcher>& watcher,
               platform::AutoResetEvent& wake) {
    // isatty chooses between redrawing the progress line in place and printing one line per tenth.
    TerminalReportWindow window(
        stdout, {.terminal = ::isatty(STDOUT_FILENO) == 1, .verbose = options.verbose},
        [&wake] { wake.Set(); });
    // A giveUpSeconds of 60 becomes a limit of 60000 ms; 0 stays 0, which switches the guard off.
    StalledRunGuard guard(window, options.giveUpSeconds * 1000, [&wake] { wake.Set(); });
    // The log reports through the guard, so the guard sees every notice before the window does.
    UpdateLog log(guard, options.installDirectory);
    ConsolePrompter prompter(window, options.unattended);
    platform::ScopedPrompter scopedPrompter(prompter);
    LauncherReplacer replacer(options.installDirectory + "zarn-launcher");
    Process process(options.installDirectory);
    process.SetNewLauncherHandler(&replacer);
    // A zero result means nothing was started, so there is no run to wait for.
    if (process.Start(&log) == 0) {
        Complain(process.iniPath + " could not be read");
        return kExitFailed;
    }
    switch (WaitForEnding(window, *watcher, guard, wake)) {
        case Ending::kInterrupted:
            // If Stop blocks, a second Ctrl-C ends the process through the watcher with status
            // 130.
            window.PrintLine("Interrupted: stopping the update...");
            process.Stop();
            return kExitInterrupted;
        case Ending::kStalled:
            process.Stop();
            Complain("the update server could not be reached for " +
                     std::to_string(options.giveUpSeconds) + " s; the update failed");
            return kExitFailed;
        case Ending::kReported:
            break;
    }
    // Even after the end is reported, the run is waited for before the outcome is read or the game
    // is started.
    process.WaitForRun();
    if (window.GetOutcome() == TerminalReportWindow::Outcome::kUpdateFailed) {
        Complain("the update failed");
        return kExitFailed;
    }
    if (options.startGame) {
        // Destroying the watcher joins its thread and restores the old mask before the game
        // starts.
        watcher.reset();  // the game gets Ctrl-C and SIGTERM as usual
        process.StartGame(options.gameArguments);
    }
    return kExitUpToDate;
}

}  // namespace

int RunUpdateCommand(const UpdateOptions& options) {
    platform::AutoResetEvent wake;
    // Created first, so every thread started later inherits the blocked signals.
    auto watcher = std::make_unique<InterruptWatcher>([&wake] { wake.Set(); });
    InstalledTextTable table;
    platform::NamedLock instanceLock("zarn_launcher");
    if (!Prepare(options, table, instanceLock)) return kExitFailed;
    return RunProcess(options, watcher, wake);
}

}  // namespace zarn
