#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/report_window.h"
#include "net/http_socket.h"
#include "net/net_timings.h"

namespace zarn {

// The update run's waits; the defaults are the product's values, tests shorten them.
struct UpdateTimings {
    uint64_t windowPauseMs = 1;  // between the 8 MiB windows of a large item merged into an archive
    NetTimings download;         // the download task's waits
};

class Process;

// What the run does with a downloaded launcher whose signature verified.
class NewLauncherHandler {
  public:
    virtual ~NewLauncherHandler() = default;
    // `verifiedPath`: the downloaded, verified file. True when the run goes on with
    // the game's patches, false when it fails (WM_UPDATE_FAILED). May end the process.
    virtual bool Handle(Process& process, const std::string& verifiedPath) = 0;
};

// The update engine. It reads the launcher's configuration once, from
// "launcher/launcher.ini" in the constructor, and runs one update on a worker
// thread: patch information, a newer launcher, the patch chain, server information.
// Everything the person sees goes to the ReportWindow and the active Prompter.
// The run's working directory must be the installation directory: downloads land
// in "launcher/" relative to it, and patch paths are relative to it.
// Start, Stop and WaitForRun belong to one controlling thread; the configuration
// fields are only read after the constructor, the version and patch fields are
// written by the worker.
class Process {
  public:
    // `moduleDirectory`: the launcher's directory with a trailing '/'.
    explicit Process(std::string moduleDirectory, UpdateTimings timings = {});
    // Stops the run and waits for the worker.
    virtual ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The handler used for a newer launcher; the default is the hand-over to it
    // (LauncherHandover). Set before Start; not owned.
    void SetNewLauncherHandler(NewLauncherHandler* handler);
    // Sends the installed versions; 1 when the worker started, 0 when not (no
    // configuration, or already started).
    int Start(ReportWindow* window);
    // Asks the run to stop and returns when the worker has ended. A box open on the
    // worker is answered first.
    void Stop();
    // Waits for the worker; Run's result: 0 complete, -1 failed or stopped (or never run).
    int WaitForRun();
    // Starts the game with the launcher's own arguments, unchanged, in the installation
    // directory.
    bool StartGame(const std::vector<std::string>& arguments);
    // Opens the manual-update page in the desktop's browser.
    bool OpenManualUpdate();

    // 1 when the configuration file was found and read, 0 when it does not exist.
    int LoadConfig();
    int SetLocalGameVersion(const std::string& version);
    int CommitLauncherVersion();
    // 1 when the newest launcher differs from the installed one.
    int CheckLauncherVersion();
    // 1: a patch is next (patchUrl, patchTargetVersion, patchMd5 set); 0: the game
    // is current; -1: no patch fits and the person chose Retry. Cancel ends the process.
    int NextPatch();
    // Applies a downloaded patch archive to the installation; 1 on success (the new
    // version recorded, the patch file deleted), 0 on failure, cancellation or stop.
    int ApplyPatch(const std::string& patchPath);
    // The worker's body: 0 after a complete run, -1 after a failure or a stop.
    int Run();

    ReportWindow* reportWindow = nullptr;
    int configLoaded = 0;
    std::string moduleDir, gameExePath, iniPath, gameConfigPath, patchInfoUrl, patchInfoPath,
        serverInfoUrl, serverInfoPath, newLauncherUrl, newLauncherPath, localLauncherVersion,
        localGameVersion, latestLauncherVersion, latestGameVersion, newsUrl, manualUrl, patchUrl,
        patchTargetVersion;
    std::string publisherKey;  // minisign public key; empty: nothing can be verified
    std::string patchMd5;      // lower-case hexadecimal, or empty: not verified
    std::atomic<int> stopRequested{0};

  private:
    enum class Step { kGoOn, kStopped, kFailed };

    std::string ReadConfig(const char* key) const;
    void SendVersion(Notification id, const std::string& version);
    void Post(Notification id, int64_t wParam = 0, const std::string& text = {},
              int64_t lParam = 0);
    Step Fetch(const std::string& url, int allowCache);
    std::string DownloadedPath() const;
    Step FetchPatchInfo();
    Step FetchAndVerifySignature(const std::string& fileUrl, const std::string& filePath);
    Step UpdateLauncher();
    Step ApplyPatchChain();
    Step FetchPatch();
    Step FetchServerInfo();
    int EndRun(Step step);
    void JoinWorker();

    UpdateTimings timings_;
    HttpSocket download_;
    std::unique_ptr<NewLauncherHandler> handover_;
    NewLauncherHandler* newLauncherHandler_;
    std::mutex workerMutex_;
    std::thread worker_;
    int runResult_ = -1;
};

// The file name an address ends with: after its last backslash, else after its
// last slash, else the whole text. Of a comma list, the last address's.
std::string UrlFileName(const std::string& url);

}  // namespace zarn
