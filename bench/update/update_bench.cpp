// The update engine's two costs a player waits for, each against a reference tool
// on the same data:
// - ApplyPatch of a patch of 5,000 items (about 200 MiB, half stored, half LZO)
//   into a game archive of 1 GiB, against `cp` of the patch file's bytes;
// - the run of a current game from Start to WM_GAME_READY against nginx on
//   loopback (patch information and server information), against one `curl`
//   fetching the same two files.
// Medians of several runs; every ApplyPatch run gets a fresh copy of archive and patch.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cpk/cpk_archive.h"
#include "cpk/cpk_block.h"
#include "nginx_server.h"
#include "platform/program.h"
#include "recording_report_window.h"
#include "temp_dir.h"
#include "text_table_fixture.h"
#include "timing.h"
#include "update/process.h"

// Declared for the spawn calls below, which pass this process's environment to the child.
extern char** environ;

namespace {

using zarn::CpkArchive;
using zarn::CpkBlock;
using zarn::bench::Median;
using zarn::bench::Seconds;

constexpr int kGameItems = 16384;
constexpr size_t kGameItemSize = 64 * 1024;  // 16,384 x 64 KiB = 1 GiB
constexpr int kPatchItems = 5000;
// Timed runs of the current-game check; with Median's index size / 2 the figure printed is the
// 11th fastest.
constexpr int kRunRuns = 21;

// Bytes LZO cannot shrink, different for every seed.
std::string NoiseBytes(size_t size, uint64_t seed) {
    std::string bytes(size, '\0');
    // Spreads seeds over the state and adds 1, so seed 0 starts at 1 instead of 0, a state this
    // xorshift generator would never leave.
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Each xorshift step yields the state's top byte.
        byte = static_cast<char>(state >> 56);
    }
    return bytes;
}

// Text-like bytes that LZO shrinks to about a third.
std::string TextBytes(size_t size, uint64_t seed) {
    static const char* const kWords[] = {"tile ", "grass ", "stone ", "water ",
                                         "npc ",  "quest ", "door ",  "light "};
    std::string text;
    uint64_t state = seed + 7;
    while (text.size() < size) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The top three bits pick one of the eight words, and bits 40 to 47 add a number from 0 to
        // 255.
        text += kWords[state >> 61];
        text += std::to_string((state >> 40) & 0xFF);
        // A line break when bits 36 to 38 are all zero, about one separator in eight.
        text += (state >> 36 & 7) == 0 ? "\n" : " ";
    }
    // Cuts the last word so the result is exactly size bytes.
    text.resize(size);
    return text;
}

std::string ItemPath(int index) {
    char path[64];
    // Spreads items over 64 directories: index 70 gives dir06\item00070.bin.
    std::snprintf(path, sizeof path, "dir%02d\\item%05d.bin", index % 64, index);
    return path;
}

bool BuildGameArchive(const std::string& path) {
    CpkArchive archive;
    // In-place commits without syncs, since building the inputs is not measured.
    archive.SetCommitMode(zarn::CpkCommitWriter::Mode::kInPlace);
    if (!archive.Create(path)) return false;
    for (int i = 0; i < kGameItems; ++i) {
        const std::string inner = ItemPath(i);
        const CpkBlock block =
            CpkBlock::ForContent(inner.substr(inner.rfind('\\') + 1), NoiseBytes(kGameItemSize, i),
                                 CpkBlock::Storage::kStore);
        if (!zarn::AddBlock(archive, inner, block)) return false;
    }
    return true;
}

// Half the items replace items of the game archive, half are new; every other
// item is LZO text, the rest stored noise; sizes 40 to 88 KiB.
bool BuildPatch(const std::string& path) {
    CpkArchive patch;
    patch.SetCommitMode(zarn::CpkCommitWriter::Mode::kInPlace);
    if (!patch.Create(path)) return false;
    for (int i = 0; i < kPatchItems; ++i) {
        // Even i replace game items i * 3 (0 to 14,994, all below 16,384); odd i add new items
        // from index 16,385 on.
        const int index = i % 2 == 0 ? i * 3 : kGameItems + i;
        const std::string inner = ItemPath(index);
        // Sizes run from 40 to 88 KiB: i = 3 gives 40 + 111 % 49 = 53 KiB.
        const size_t size = (40 + (i * 37) % 49) * 1024;
        // i % 4 < 2 makes the kinds alternate in pairs: i = 0 and 1 are LZO text, 2 and 3 stored
        // noise.
        const bool lzo = i % 4 < 2;
        const CpkBlock block =
            CpkBlock::ForContent(inner.substr(inner.rfind('\\') + 1),
                                 lzo ? TextBytes(size, i) : NoiseBytes(size, 1'000'000 + i),
                                 lzo ? CpkBlock::Storage::kLzo : CpkBlock::Storage::kStore);
        // The data\pack.cpk prefix matches the installation's data/pack.cpk, where BenchApplyPatch
        // puts the game archive.
        if (!zarn::AddBlock(patch, "data\\pack.cpk\\" + inner, block)) return false;
    }
    return true;
}

// Takes the arguments by value so each can hand out a writable char* for argv; success needs
// waitpid to return the child and a normal exit with status 0.
bool RunProgram(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double MiB(uint64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// An installation whose launcher.ini says the game is at `localGame`.
void WriteInstallation(const std::string& install, const std::string& patchInfoUrl,
                       const std::string& serverInfoUrl) {
    std::filesystem::create_directories(install + "launcher");
    zarn::test::WriteFile(install + "launcher/launcher.ini",
                          "[Launcher]\nPatchInfo=" + patchInfoUrl + "\nServerInfo=" +
                              serverInfoUrl + "\nLocalLauncher=1\nLocalGame=1.0\n");
}

bool BenchApplyPatch(const zarn::test::TempDir& dir, int runs) {
    const std::string game = dir / "game.cpk", patch = dir / "patch.cpk";
    const std::string install = dir / "install/";
    std::printf("building a 1 GiB game archive and a %d-item patch...\n", kPatchItems);
    std::fflush(stdout);
    if (!BuildGameArchive(game) || !BuildPatch(patch)) return false;
    const uint64_t patchBytes = std::filesystem::file_size(patch);
    std::printf("game archive %.0f MiB (%d items), patch %.1f MiB (%d items)\n",
                MiB(std::filesystem::file_size(game)), kGameItems, MiB(patchBytes), kPatchItems);
    // No server URLs: only ApplyPatch runs against this installation.
    WriteInstallation(install, "", "");
    zarn::platform::ChangeDirectory(install);
    std::vector<double> applied, copied;
    bool ok = true;
    // The loop stops after the first failed run.
    for (int run = 0; run < runs && ok; ++run) {
        std::filesystem::create_directories(install + "data");
        // Fresh copies made before the timed parts, so each run patches the unpatched game and the
        // copying stays out of both figures.
        std::filesystem::copy_file(game, install + "data/pack.cpk",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(patch, install + "launcher/patch.cpk",
                                   std::filesystem::copy_options::overwrite_existing);
        copied.push_back(Seconds(
            [&] {
                // Reference cost: copying the patch file's bytes once.
                return RunProgram({"cp", install + "launcher/patch.cpk", dir / "copy.cpk"});
            },
            ok));
        zarn::Process process(install);
        process.patchTargetVersion = "2.0";
        // Only a return of 1 from ApplyPatch counts as success.
        applied.push_back(
            Seconds([&] { return process.ApplyPatch("launcher/patch.cpk") == 1; }, ok));
    }
    if (!ok) return false;
    const double apply = Median(applied), copy = Median(copied);
    std::printf("ApplyPatch   %8.3f s  %7.1f MiB/s of patch  (median of %d)\n", apply,
                MiB(patchBytes) / apply, runs);
    std::printf("cp of patch  %8.3f s  %7.1f MiB/s\n", copy, MiB(patchBytes) / copy);
    std::printf("ratio ApplyPatch / cp: %.2f\n\n", apply / copy);
    return true;
}

bool BenchCurrentRun(const zarn::test::TempDir& dir) {
    const std::string www = dir / "www/";
    std::filesystem::create_directories(www);
    // The served versions match the installation's LocalLauncher=1 and LocalGame=1.0, so the run
    // finds the game current.
    zarn::test::WriteFile(www + "patchinfo.ini", "[version]\nlatest_launch=1\nlatest_game=1.0\n");
    zarn::test::WriteFile(www + "serverinfo.xml", "<servers><server name=\"one\"/></servers>\n");
    zarn::test::NginxServer nginx(www);
    if (!nginx.Running()) {
        std::fprintf(stderr, "nginx: %s\n", nginx.ErrorLog().c_str());
        return false;
    }
    const std::string install = dir / "current/";
    WriteInstallation(install, nginx.Url("/patchinfo.ini"), nginx.Url("/serverinfo.xml"));
    zarn::platform::ChangeDirectory(install);
    std::vector<double> engine, curl;
    bool ok = true;
    for (int run = 0; run < kRunRuns && ok; ++run) {
        zarn::test::RecordingReportWindow window;
        zarn::Process process(install);
        engine.push_back(Seconds(
            [&] {
                // Timing stops once Start has returned 1 and the last notice the window recorded
                // is WM_GAME_READY.
                return process.Start(&window) == 1 && window.WaitUntil([](const auto& entries) {
                    return !entries.empty() && entries.back().notice.id == zarn::WM_GAME_READY;
                });
            },
            ok));
        // Outside the timing: the run must end with 0 before this iteration's window and process
        // go out of scope.
        ok = process.WaitForRun() == 0 && ok;
        curl.push_back(Seconds(
            [&] {
                // One curl process fetches both files, asking with the no-cache header for no
                // cached copy.
                return RunProgram({"curl", "-s", "-H", "Cache-Control: no-cache", "-o",
                                   dir / "p.ini", nginx.Url("/patchinfo.ini"), "-o", dir / "s.xml",
                                   nginx.Url("/serverinfo.xml")});
            },
            ok));
    }
    if (!ok) return false;
    const double ours = Median(engine), theirs = Median(curl);
    std::printf("current game, Start to WM_GAME_READY  %7.2f ms  (median of %d)\n", ours * 1e3,
                kRunRuns);
    std::printf("curl of the same two files              %7.2f ms\n", theirs * 1e3);
    std::printf("ratio run / curl: %.2f\n", ours / theirs);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    zarn::test::TempDir locks;
    ::setenv("XDG_RUNTIME_DIR", locks.Path().c_str(), 1);  // a "zarn_client" of our own
    zarn::test::ScopedTextTable table;
    zarn::test::TempDir dir;
    // The current-game benchmark runs only when the ApplyPatch benchmark succeeded.
    if (!BenchApplyPatch(dir, runs) || !BenchCurrentRun(dir)) {
        std::fprintf(stderr, "benchmark failed\n");
        return 1;
    }
    return 0;
}
