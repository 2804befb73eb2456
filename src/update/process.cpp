/*
 * Drives one update run on a worker thread. Start launches Run, which fetches the patch
 * information (signature-checked when a publisher key is set), replaces the launcher when its
 * version differs, applies the patch chain one step at a time, and then fetches the server
 * information. Each stage returns a Step, and the first one that is not kGoOn ends the run.
 * stopRequested and download_.cancel are shared with the controlling thread; Stop sets both before
 * joining. Versions are written to launcher.ini and sent to the report window.
 */
#include "update/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "app/split_comma_list.h"
#include "platform/file_contents.h"
#include "platform/profile.h"
#include "platform/program.h"
#include "platform/prompter.h"
#include "platform/spawn.h"
#include "update/client_check.h"
#include "update/launcher_handover.h"
#include "update/not_found_watch.h"
#include "update/patch_application.h"
#include "update/patch_info.h"
#include "update/signature_verifier.h"
#include "update/table_string.h"
#include "util/md5.h"

namespace zarn {
namespace {

constexpr const char* kSection = "Launcher";
constexpr const char* kServerInfoCopy = "launcher/serverinfo_back.xml";

// Results are not tested: a file that is not there is as good as deleted.
void RemoveFile(const std::string& path) {
    ::unlink(path.c_str());
}

}  // namespace

std::string UrlFileName(const std::string& url) {
    size_t cut = url.rfind('\\');
    if (cut == std::string::npos) cut = url.rfind('/');
    return cut == std::string::npos ? url : url.substr(cut + 1);
}

// The directory keeps its letter case: on Linux a lower-cased path would name a
// directory that does not exist.
Process::Process(std::string moduleDirectory, UpdateTimings timings)
    : moduleDir(std::move(moduleDirectory)),
      timings_(timings),
      download_(timings.download),
      handover_(std::make_unique<LauncherHandover>()),
      newLauncherHandler_(handover_.get()) {
    configLoaded = LoadConfig();
}

Process::~Process() {
    // Joining here keeps the worker from running on after the object is gone.
    Stop();
}

std::string Process::ReadConfig(const char* key) const {
    return platform::ReadProfileString(iniPath, kSection, key);
}

int Process::LoadConfig() {
    // moduleDir is concatenated as it is, so it must end with '/'.
    iniPath = moduleDir + "launcher/launcher.ini";
    struct stat info {};
    // Without the file every field stays empty, and Start will not launch a worker.
    if (::stat(iniPath.c_str(), &info) != 0) return 0;
    patchInfoUrl = ReadConfig("PatchInfo");
    // The local copy is named after the address's last file name, under "launcher/".
    patchInfoPath = moduleDir + "launcher/" + UrlFileName(patchInfoUrl);
    newsUrl = ReadConfig("URL");
    manualUrl = ReadConfig("ManualURL");
    gameExePath = moduleDir + ReadConfig("GameExe");
    gameConfigPath = moduleDir + ReadConfig("GameConfig");
    serverInfoUrl = ReadConfig("ServerInfo");
    serverInfoPath = moduleDir + "launcher/" + UrlFileName(serverInfoUrl);
    newLauncherUrl = ReadConfig("NewLauncher");
    newLauncherPath = moduleDir + "launcher/" + UrlFileName(newLauncherUrl);
    localLauncherVersion = ReadConfig("LocalLauncher");
    localGameVersion = ReadConfig("LocalGame");
    publisherKey = ReadConfig("PublisherKey");
    return 1;
}

int Process::SetLocalGameVersion(const std::string& version) {
    // Written to the file first, then cached, then sent, so the window sees the version already on
    // disk.
    platform::WriteProfileString(iniPath, kSection, "LocalGame", version);
    localGameVersion = version;
    SendVersion(WM_GAME_VERSION, localGameVersion);
    return 1;
}

int Process::CommitLauncherVersion() {
    // The version recorded is the patch information's latest_launch, not one read from the new
    // launcher itself.
    const std::string version =
        platform::ReadProfileString(patchInfoPath, "version", "latest_launch");
    platform::WriteProfileString(iniPath, kSection, "LocalLauncher", version);
    localLauncherVersion = version;
    SendVersion(WM_LAUNCHER_VERSION, localLauncherVersion);
    return 1;
}

void Process::SendVersion(Notification id, const std::string& version) {
    if (reportWindow != nullptr) reportWindow->Send({id, version});
}

void Process::Post(Notification id, int64_t wParam, const std::string& text, int64_t lParam) {
    if (reportWindow != nullptr) reportWindow->Post({id, text, wParam, lParam});
}

void Process::SetNewLauncherHandler(NewLauncherHandler* handler) {
    // A null handler restores the default hand-over, which handover_ owns.
    newLauncherHandler_ = handler != nullptr ? handler : handover_.get();
}

int Process::Start(ReportWindow* window) {
    // Cleared before the worker exists. The versions are sent even when the configuration is
    // missing.
    stopRequested = 0;
    reportWindow = window;
    download_.window = window;
    SendVersion(WM_GAME_VERSION, localGameVersion);
    SendVersion(WM_LAUNCHER_VERSION, localLauncherVersion);
    if (configLoaded == 0) return 0;
    const std::lock_guard lock(workerMutex_);
    // A worker that has finished but not been joined still counts, so Start returns 0 until Stop
    // or WaitForRun joins it.
    if (worker_.joinable()) return 0;
    // runResult_ is written by the worker and read only after the join in WaitForRun.
    worker_ = std::thread([this] { runResult_ = Run(); });
    return 1;
}

void Process::Stop() {
    // Both flags are set before joining so the run's loops and the running download can end.
    stopRequested = 1;
    download_.cancel = 1;
    JoinWorker();
}

int Process::WaitForRun() {
    JoinWorker();
    return runResult_;
}

void Process::JoinWorker() {
    const std::lock_guard lock(workerMutex_);
    if (worker_.joinable()) worker_.join();
}

bool Process::StartGame(const std::vector<std::string>& arguments) {
    return platform::SpawnProgram(gameExePath, arguments, moduleDir);
}

bool Process::OpenManualUpdate() {
    return platform::OpenUrl(manualUrl);
}

int Process::CheckLauncherVersion() {
    latestLauncherVersion = platform::ReadProfileString(patchInfoPath, "version", "latest_launch");
    SendVersion(WM_LATEST_LAUNCHER_VERSION, latestLauncherVersion);
    // Any difference, not only a newer version, triggers the launcher update.
    return latestLauncherVersion == localLauncherVersion ? 0 : 1;
}

int Process::NextPatch() {
    latestGameVersion = platform::ReadProfileString(patchInfoPath, "version", "latest_game");
    SendVersion(WM_LATEST_GAME_VERSION, latestGameVersion);
    if (latestGameVersion == localGameVersion) {
        patchTargetVersion.clear();
        patchUrl.clear();
        patchMd5.clear();
        return 0;
    }
    // Matched on the exact local version string, which each applied patch replaces.
    const auto step = FindPatchFrom(patchInfoPath, localGameVersion);
    if (!step) {
        const platform::Answer answer =
            platform::ActivePrompter().Ask(TableString("PatchNotFound"), "",
                                           platform::Buttons::kRetryCancel, platform::Icon::kNone);
        // Any answer other than Retry ends the process with code 0.
        if (answer != platform::Answer::kRetry) platform::ExitNow(0);
        return -1;
    }
    patchTargetVersion = step->to;
    patchUrl = step->url;
    patchMd5 = step->md5;
    return 1;
}

int Process::ApplyPatch(const std::string& patchPath) {
    Post(WM_PROGRESS_RANGE, 100);
    // A client that has not ended fails the step before anything is written.
    if (!WaitUntilClientEnded()) return 0;
    PatchApplication application(reportWindow, stopRequested, timings_.windowPauseMs);
    if (!application.Apply(patchPath)) return 0;
    // The version is recorded only after a complete application, so a failed one is retried from
    // the same version on the next run.
    SetLocalGameVersion(patchTargetVersion);
    RemoveFile(patchPath);
    return 1;
}

int Process::Run() {
    // Earlier copies are removed so that what is read later comes from this run's downloads.
    RemoveFile(patchInfoPath);
    RemoveFile(serverInfoPath);
    Step step = FetchPatchInfo();
    if (step == Step::kGoOn && CheckLauncherVersion() == 1) step = UpdateLauncher();
    if (step == Step::kGoOn) step = ApplyPatchChain();
    if (step == Step::kGoOn) step = FetchServerInfo();
    if (step != Step::kGoOn) return EndRun(step);
    Post(WM_PROGRESS_RANGE, 100);
    Post(WM_PROGRESS_POS, 100);
    Post(WM_STATUS_TEXT, 3, TableString("UpdateOK"));
    Post(WM_GAME_READY);
    return 0;
}

// A stopped run tells the window nothing; a failed one lets it offer the manual update.
int Process::EndRun(Step step) {
    if (step == Step::kFailed) Post(WM_UPDATE_FAILED);
    return -1;
}

Process::Step Process::Fetch(const std::string& url, int allowCache) {
    // The flag may still hold a cancellation of the previous fetch; a Stop that
    // comes while it is cleared is seen below.
    download_.cancel = 0;
    download_.StartDownload(url, allowCache);
    // A stop that arrived while the flag was being cleared is turned back into a cancellation of
    // this download.
    if (stopRequested != 0) download_.cancel = 1;
    download_.WaitForDownload();
    // A stop takes precedence over a finished download.
    if (stopRequested != 0) return Step::kStopped;
    return download_.finished != 0 ? Step::kGoOn : Step::kFailed;
}

std::string Process::DownloadedPath() const {
    const std::string& path = download_.localPath;
    // An absolute path is kept as it is; a relative one such as "launcher/x.minisig" is prefixed
    // with moduleDir.
    return !path.empty() && path.front() == '/' ? path : moduleDir + path;
}

// With a publisher key the patch information must be signed: the MD5s of the
// patches are only as trustworthy as the file that names them.
Process::Step Process::FetchPatchInfo() {
    Step step = Fetch(patchInfoUrl, 0);
    // Without a key the file is used unsigned.
    if (step != Step::kGoOn || publisherKey.empty()) return step;
    step = FetchAndVerifySignature(patchInfoUrl, patchInfoPath);
    // Only a failed verification deletes the file; a stop leaves it.
    if (step == Step::kFailed) RemoveFile(patchInfoPath);
    return step;
}

// Fetches "<address>.minisig" and checks `filePath` against it with the publisher
// key. No key, no signature (the server does not have it) or a bad one: kFailed.
Process::Step Process::FetchAndVerifySignature(const std::string& fileUrl,
                                               const std::string& filePath) {
    if (publisherKey.empty()) return Step::kFailed;
    const std::string signatureUrl = SignatureAddress(fileUrl);
    // A stale signature left on disk would be taken as a complete download.
    RemoveFile(moduleDir + "launcher/" + UrlFileName(signatureUrl));
    // The download's window is swapped to a NotFoundWatch, built with the cancel flag and the
    // number of addresses, for this fetch only, and restored right after.
    NotFoundWatch watch(reportWindow, download_.cancel, SplitCommaList(signatureUrl).size());
    download_.window = &watch;
    const Step step = Fetch(signatureUrl, 0);
    download_.window = reportWindow;
    if (step != Step::kGoOn) return step;
    const std::string signaturePath = DownloadedPath();
    const bool verified = SignatureVerifier(publisherKey).Verify(filePath, signaturePath);
    // The signature is deleted whatever the result.
    RemoveFile(signaturePath);
    return verified ? Step::kGoOn : Step::kFailed;
}

// Downloaded code is started only after its signature verified.
Process::Step Process::UpdateLauncher() {
    RemoveFile(newLauncherPath);
    Step step = Fetch(newLauncherUrl, 0);
    if (step != Step::kGoOn) return step;
    const std::string launcher = DownloadedPath();
    step = FetchAndVerifySignature(newLauncherUrl, launcher);
    // An unverified launcher is deleted; a stopped run keeps the file.
    if (step == Step::kFailed) RemoveFile(launcher);
    if (step != Step::kGoOn) return step;
    return newLauncherHandler_->Handle(*this, launcher) ? Step::kGoOn : Step::kFailed;
}

Process::Step Process::ApplyPatchChain() {
    // Each applied patch changes localGameVersion, so NextPatch finds the following step, 1.0 to
    // 1.1 to 1.2, until it returns something other than 1.
    for (int next = NextPatch(); next == 1; next = NextPatch()) {
        const Step step = FetchPatch();
        if (step != Step::kGoOn) return step;
        Post(WM_STATUS_TEXT, 2, TableString("Decompressing"));
        if (ApplyPatch(download_.localPath) == 0) {
            // A stop and a failure are told apart only through the stop flag, since ApplyPatch
            // returns 0 for both.
            return stopRequested != 0 ? Step::kStopped : Step::kFailed;
        }
    }
    return Step::kGoOn;
}

// A patch that does not match its MD5 is fetched again until it does, or until Stop.
Process::Step Process::FetchPatch() {
    for (;;) {
        const Step step = Fetch(patchUrl, 1);
        // With an empty md5 the download is accepted unchecked.
        if (step != Step::kGoOn || patchMd5.empty()) return step;
        Post(WM_STATUS_TEXT, 1, TableString("CheckingMD5"));
        Md5Digest digest;
        // Md5Hex is compared with the normalized lower-case value.
        if (Md5File(download_.localPath, digest) && Md5Hex(digest) == patchMd5) {
            return Step::kGoOn;
        }
        // The mismatching copy is deleted before the next attempt, which has no limit of its own.
        RemoveFile(download_.localPath);
    }
}

Process::Step Process::FetchServerInfo() {
    const Step step = Fetch(serverInfoUrl, 0);
    if (step != Step::kGoOn) return step;
    std::string contents;
    // A read failure skips the copy but leaves the step at kGoOn.
    if (platform::ReadFileContents(download_.localPath, contents)) {
        platform::WriteFileAtomically(kServerInfoCopy, contents);
    }
    return step;
}

}  // namespace zarn
