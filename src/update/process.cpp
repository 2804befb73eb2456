#include "update/process.h"

#include <sys/stat.h>

#include <utility>

#include "platform/profile.h"

namespace zarn {
namespace {

constexpr const char* kSection = "Launcher";

}  // namespace

std::string UrlFileName(const std::string& url) {
    size_t cut = url.rfind('\\');
    if (cut == std::string::npos) cut = url.rfind('/');
    return cut == std::string::npos ? url : url.substr(cut + 1);
}

// The directory keeps its letter case: on Linux a lower-cased path would name a
// directory that does not exist.
Process::Process(std::string moduleDirectory) : moduleDir(std::move(moduleDirectory)) {
    configLoaded = LoadConfig();
}

std::string Process::ReadConfig(const char* key) const {
    return platform::ReadProfileString(iniPath, kSection, key);
}

int Process::LoadConfig() {
    iniPath = moduleDir + "launcher/launcher.ini";
    struct stat info {};
    if (::stat(iniPath.c_str(), &info) != 0) return 0;
    patchInfoUrl = ReadConfig("PatchInfo");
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
    return 1;
}

int Process::SetLocalGameVersion(const std::string& version) {
    platform::WriteProfileString(iniPath, kSection, "LocalGame", version);
    localGameVersion = version;
    SendVersion(WM_GAME_VERSION, localGameVersion);
    return 1;
}

int Process::CommitLauncherVersion() {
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

}  // namespace zarn
