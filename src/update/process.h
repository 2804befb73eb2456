#pragma once

#include <string>

#include "app/report_window.h"

namespace zarn {

// The update engine. This part holds the launcher's configuration: read once from
// "launcher/launcher.ini" in the constructor, with the installed versions written
// back as they change. The configuration fields are filled by the constructor on
// the window thread and only read afterwards; the two version fields change on
// the worker thread through SetLocalGameVersion and CommitLauncherVersion.
class Process {
  public:
    // `moduleDirectory`: the launcher's directory with a trailing '/'.
    explicit Process(std::string moduleDirectory);
    virtual ~Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // 1 when the configuration file was found and read, 0 when it does not exist.
    int LoadConfig();
    int SetLocalGameVersion(const std::string& version);
    int CommitLauncherVersion();

    ReportWindow* reportWindow = nullptr;
    int configLoaded = 0;
    std::string moduleDir, gameExePath, iniPath, gameConfigPath, patchInfoUrl, patchInfoPath,
        serverInfoUrl, serverInfoPath, newLauncherUrl, newLauncherPath, localLauncherVersion,
        localGameVersion, latestLauncherVersion, latestGameVersion, newsUrl, manualUrl, patchUrl,
        patchTargetVersion;

  private:
    std::string ReadConfig(const char* key) const;
    void SendVersion(Notification id, const std::string& version);
};

// The file name an address ends with: after its last backslash, else after its
// last slash, else the whole text. Of a comma list, the last address's.
std::string UrlFileName(const std::string& url);

}  // namespace zarn
