#include "app/launcher_app.h"

#include <cstdlib>

#include "app/split_comma_list.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/file_contents.h"
#include "platform/handover_descriptor.h"
#include "platform/program.h"
#include "platform/prompter.h"
#include "platform/spawn.h"
#include "store/text_table.h"

namespace zarn {
namespace {

// The running launcher draws from the copy, so background.png itself is never held
// open. Nothing here is checked: a missing source leaves an empty copy.
void CopyBackground(const std::string& programDirectory) {
    std::string contents;
    platform::ReadFileContents(programDirectory + "launcher/background.png", contents);
    const platform::File target = platform::File::Open(programDirectory + "launcher/tempback.png",
                                                       platform::File::Mode::kCreate);
    if (target.IsOpen() && !contents.empty()) {
        target.WriteFullyAt(contents.data(), contents.size(), 0);
    }
}

void ShowNotice(const char* text, const char* caption) {
    platform::ActivePrompter().Ask(text != nullptr ? text : "", caption != nullptr ? caption : "",
                                   platform::Buttons::kOk, platform::Icon::kNone);
}

}  // namespace

ClauncherApp::ClauncherApp(MainWindowRunner runMainWindow, StartupTimings timings)
    : runMainWindow_(std::move(runMainWindow)),
      timings_(timings),
      table_(std::make_unique<VarContainer>()) {
    tableLoaded = 0;
    textTable = table_.get();
    if (textTable->Load("launcher/launcher_table.xml") == 1) tableLoaded = 1;
}

ClauncherApp::~ClauncherApp() {
    textTable = nullptr;
    tableLoaded = 0;
}

int ClauncherApp::InitInstance(const std::string& argumentText) {
    const std::vector<std::string> arguments = SplitCommaList(argumentText);
    CopyBackground(platform::ProgramDirectory());
    if (arguments.size() == 2) {
        RunHandover(arguments);
    } else {
        RunNormalStart();
    }
    return 0;
}

// The receiving side of a self-update: wait for the old launcher to end, put this
// program in its place and start it. Nothing is shown or checked.
void ClauncherApp::RunHandover(const std::vector<std::string>& arguments) {
    platform::WaitForProcessEnd(std::atoi(arguments[1].c_str()));
    std::string program;
    platform::ReadFileContents(platform::ProgramPath(), program);
    // Through a temporary file: a launcher cut off mid-copy would not start again.
    platform::WriteFileAtomically(arguments[0], program, 0755, true);
    platform::SleepMs(timings_.handoverPauseMs);
    platform::SpawnProgram(arguments[0], {}, {});
}

void ClauncherApp::RunNormalStart() {
    if (tableLoaded == 0) {
        ShowNotice("File: launcher\\launcher_table.xml could not found!", "Error");
        return;
    }
    if (!instanceLock_.TryAcquire()) {
        ShowNotice(TableText("AlreadyRunning"), TableText("Warning"));
        return;
    }
    if (runMainWindow_) runMainWindow_();
}

}  // namespace zarn
