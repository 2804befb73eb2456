/*
 * End-to-end runs of the updater: each test lays out game versions on disk, serves patches and the
 * information files, starts a process from the fixture and checks the installation, the notices
 * its report window recorded, the requests made and the questions asked. SetUpChain is the common
 * start: versions 1.0, 1.1 and 1.2 are built side by side, 1.0 is installed and the patches 1.0 to
 * 1.1 and 1.1 to 1.2 are published with their digests. ExpectInstallation and ExpectCompleteRun
 * turn the end state into assertions, while the window subclasses and GameClient reach into a
 * running update to read the ini file, block the worker or hold the game's named lock. Tests use
 * RunToEnd when they only need the exit value, and Start, Stop and WaitForRun when they act while
 * the worker is still going.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "archive_builder.h"
#include "cpk/cpk_archive.h"
#include "cpk/cpk_verifier.h"
#include "minisign_key.h"
#include "platform/clock.h"
#include "platform/named_lock.h"
#include "platform/profile.h"
#include "platform/prompter.h"
#include "recording_report_window.h"
#include "scripted_prompter.h"
#include "update_fixture.h"

namespace zarn::test {
namespace {

using platform::Answer;

// From 1.0 to 1.1 only bin/tool.dll and the archive item a.txt change, so the first patch carries
// one plain file and one replaced archive item; the long fillers make the items far larger than
// their short version suffixes.
const GameTree kVersion10{{{"bin/tool.dll", "tool 1.0"}, {"readme.txt", "read me"}},
                          {{"data/pack.cpk",
                            {{"a.txt", std::string(20000, 'a') + "1.0"},
                             {"b.txt", "beta stays"},
                             {"textures\\ui.dds", std::string(50000, 'u') + "1.0"}}}}};

const GameTree kVersion11{{{"bin/tool.dll", "tool 1.1"}, {"readme.txt", "read me"}},
                          {{"data/pack.cpk",
                            {{"a.txt", std::string(20000, 'a') + "1.1"},
                             {"b.txt", "beta stays"},
                             {"textures\\ui.dds", std::string(50000, 'u') + "1.0"}}}}};

const GameTree kVersion12{
    {{"bin/tool.dll", "tool 1.1"}, {"readme.txt", "read me"}, {"docs/notes.txt", "new notes"}},
    {{"data/pack.cpk",
      {{"a.txt", std::string(20000, 'a') + "1.1"},
       {"b.txt", "beta stays"},
       {"textures\\ui.dds", std::string(50000, 'u') + "1.2"}}},
     {"maps/new.cpk", {{"x.txt", "a new archive"}, {"deep\\y.txt", "deeper"}}}}};

// Opens the archive read-only just to copy its header; a failed open is recorded as a test failure
// naming the path, yet Header() is still returned and the caller goes on.
CpkHeader ArchiveHeader(const std::string& path) {
    CpkArchive archive;
    EXPECT_TRUE(archive.Open(path, CpkArchive::Access::kReadOnly)) << path;
    return archive.Header();
}

// Fails the test when the installation does not hold exactly what `tree` says.
void ExpectInstallation(const std::string& install, const GameTree& tree) {
    // install is joined to each relative path by plain concatenation, so it must end with a
    // separator; only the files the tree lists are compared, and extra files in the installation
    // go unnoticed.
    for (const auto& [path, content] : tree.files)
        EXPECT_EQ(ReadFile(install + path), content) << path;
    for (const auto& [archive, items] : tree.archives) {
        for (const auto& [inner, content] : items) {
            // Every listed item must read back with exactly this content; items the tree does not
            // list are not checked.
            EXPECT_TRUE(ReadArchiveItem(install + archive, inner) == content)
                << archive << " " << inner;
        }
        CpkArchive opened;
        // ASSERT only leaves this helper, not the calling test, so the caller's later checks still
        // run after an archive that cannot be opened.
        ASSERT_TRUE(opened.Open(install + archive, CpkArchive::Access::kReadOnly));
        // The verifier's Run returns a list of problems; an empty list is the only accepted
        // result, and any message it returns is shown in the failure.
        EXPECT_EQ(CpkVerifier(opened).Run(), std::vector<std::string>{}) << archive;
    }
}

// The run's end as the window sees it: bound 100, position 100, "UpdateOK" and
// WM_GAME_READY as the very last notice.
void ExpectCompleteRun(const RecordingReportWindow& window) {
    const auto entries = window.Entries();
    // Guards the end-minus-four arithmetic below, which would step before begin on a shorter
    // record.
    ASSERT_GE(entries.size(), 4u);
    const auto end = entries.end();
    EXPECT_EQ((end - 4)->notice.id, WM_PROGRESS_RANGE);
    EXPECT_EQ((end - 4)->notice.wParam, 100);
    EXPECT_EQ((end - 3)->notice.id, WM_PROGRESS_POS);
    EXPECT_EQ((end - 3)->notice.wParam, 100);
    EXPECT_EQ((end - 2)->notice.id, WM_STATUS_TEXT);
    EXPECT_EQ((end - 2)->notice.text, "The game is up to date.");
    EXPECT_EQ((end - 2)->notice.wParam, 3);
    EXPECT_EQ((end - 1)->notice.id, WM_GAME_READY);
    // No WM_UPDATE_FAILED may appear anywhere in the run, not just among the last four notices.
    EXPECT_TRUE(window.Of(WM_UPDATE_FAILED).empty());
}

// Counts status notices whose text matches exactly, to see how often a phase such as checking or
// applying a patch was entered.
size_t CountStatus(const RecordingReportWindow& window, const std::string& text) {
    const auto statuses = window.Of(WM_STATUS_TEXT);
    return static_cast<size_t>(std::count_if(statuses.begin(), statuses.end(),
                                             [&](const Notice& n) { return n.text == text; }));
}

// Reads LocalGame from launcher.ini whenever the run sends a new game version, so
// the test sees the file as it stood after each patch.
class VersionWatchingWindow : public RecordingReportWindow {
  public:
    explicit VersionWatchingWindow(std::string iniPath) : iniPath_(std::move(iniPath)) {}
    // The profile is read inside the Send call the run makes, before the notice is recorded, so
    // recorded[i] holds LocalGame as it stood when the i-th game version went out.
    void Send(const Notice& notice) override {
        if (notice.id == WM_GAME_VERSION) {
            recorded.push_back(platform::ReadProfileString(iniPath_, "Launcher", "LocalGame"));
        }
        RecordingReportWindow::Send(notice);
    }
    std::vector<std::string> recorded;

  private:
    std::string iniPath_;
};

class UpdateRunTest : public UpdateFixture {
  protected:
    // Every test in this fixture starts with server info already served, so even runs with nothing
    // to patch can fetch /serverinfo.xml.
    void SetUp() override {
        UpdateFixture::SetUp();
        WriteServerInfo();
    }
    // Versions 1.0, 1.1 and 1.2 side by side, 1.0 installed, the two patches served.
    void SetUpChain(std::string md5For10 = {}, std::string md5For11 = {}) {
        BuildTree(dir_ / "v1.0", kVersion10);
        BuildTree(dir_ / "v1.1", kVersion11);
        BuildTree(dir_ / "v1.2", kVersion12);
        // MakePatch returns the patch's digest; an empty md5 argument to SetUpChain means this
        // real digest is written to the section, and a non-empty one replaces it.
        patch10Md5_ = MakePatch(dir_ / "v1.0", dir_ / "v1.1", "p10.cpk");
        patch11Md5_ = MakePatch(dir_ / "v1.1", dir_ / "v1.2", "p11.cpk");
        // Only 1.0 is copied into the installation, and WriteConfig records it as the local game
        // version.
        InstallTree(dir_ / "v1.0");
        WriteConfig("1.0");
        // The sections stand in reverse order: the chain follows the `from` values.
        WritePatchInfo("1.2",
                       {{"1.1", "1.2", "p11.cpk", md5For11.empty() ? patch11Md5_ : md5For11},
                        {"1.0", "1.1", "p10.cpk", md5For10.empty() ? patch10Md5_ : md5For10}});
    }

    // Starts with no scripted answers; tests add them with Push before a run in which a question
    // is expected.
    ScriptedPrompter prompter_{{}, Answer::kYes};
    // Declared after prompter_, so it is built after the prompter it points to and destroyed
    // before it; every run in the fixture asks this prompter unless a test scopes another.
    platform::ScopedPrompter scopedPrompter_{prompter_};
    std::string patch10Md5_, patch11Md5_;
};

// With the local game already at 1.2 and an empty patch list, the run only reads the two
// information files and ends as up to date.
TEST_F(UpdateRunTest, CurrentGameFetchesOnlyTheTwoInformationFiles) {
    WriteConfig("1.2", "1");
    WritePatchInfo("1.2", {});
    RecordingReportWindow window;
    const auto process = NewProcess();
    EXPECT_EQ(RunToEnd(*process, window), 0);

    // No patch is requested, and patchinfo.ini is read before serverinfo.xml.
    EXPECT_EQ(Requests(window), (std::vector<std::string>{"/patchinfo.ini", "/serverinfo.xml"}));
    ExpectCompleteRun(window);
    // After the run the served server info is kept byte for byte under
    // launcher/serverinfo_back.xml.
    EXPECT_EQ(ReadFile(Install("launcher/serverinfo_back.xml")), ReadFile(Www("serverinfo.xml")));
    const auto entries = window.Entries();
    // The run first sends the installed game version, then the launcher version, before any other
    // notice.
    EXPECT_EQ(entries[0].notice.id, WM_GAME_VERSION);
    EXPECT_TRUE(entries[0].sent);
    EXPECT_EQ(entries[1].notice.id, WM_LAUNCHER_VERSION);
    ASSERT_EQ(window.Of(WM_LATEST_GAME_VERSION).size(), 1u);
    EXPECT_EQ(window.Of(WM_LATEST_LAUNCHER_VERSION).at(0).text, "1");
    // An up-to-date run asks nothing.
    EXPECT_TRUE(prompter_.Questions().empty());
}

TEST_F(UpdateRunTest, FollowsAChainOfPatchesInAnySectionOrder) {
    // Upper-case digits with blanks around them are the same digest.
    std::string shouted;
    SetUpChain();
    // std::toupper leaves the decimal digits alone and turns only the hex letters to capitals.
    for (char c : patch10Md5_) shouted += static_cast<char>(std::toupper(c));
    // Rewrites the information file SetUpChain made, keeping its reverse order but with the 1.0
    // digest upper-cased and padded by two blanks before and one after.
    WritePatchInfo("1.2", {{"1.1", "1.2", "p11.cpk", patch11Md5_},
                           {"1.0", "1.1", "p10.cpk", "  " + shouted + " "}});
    ::chmod(Install("bin/tool.dll").c_str(), 0444);
    // Taken after tool.dll was made read-only above; the dll's 1.1 content at the end shows the
    // run replaces even a file without write permission.
    const CpkHeader before = ArchiveHeader(Install("data/pack.cpk"));
    // maps/ does not exist yet; it appears only because the second patch creates maps/new.cpk.
    ASSERT_FALSE(PathExists(Install("maps")));

    // Reads launcher.ini on every game version notice, to prove the version is written after each
    // patch and not once at the end.
    VersionWatchingWindow window(Install("launcher/launcher.ini"));
    const auto process = NewProcess();
    EXPECT_EQ(RunToEnd(*process, window), 0);

    ExpectCompleteRun(window);
    ExpectInstallation(Install(), kVersion12);
    // Items replaced in place: same live entries, the old regions freed.
    const CpkHeader after = ArchiveHeader(Install("data/pack.cpk"));
    EXPECT_EQ(after.liveCount, before.liveCount);
    EXPECT_EQ(after.freeCount, before.freeCount + 2);
    // One reading per game version notice: the starting 1.0, then 1.1 after the first patch and
    // 1.2 after the second.
    EXPECT_EQ(window.recorded, (std::vector<std::string>{"1.0", "1.1", "1.2"}));
    EXPECT_EQ(LocalGame(), "1.2");
    // Each downloaded patch is deleted from launcher/ once it has been applied.
    EXPECT_FALSE(PathExists(Install("launcher/p10.cpk")));
    EXPECT_FALSE(PathExists(Install("launcher/p11.cpk")));
    // Patches are fetched in chain order, 1.0 to 1.1 first, although the information file lists
    // that section last.
    EXPECT_EQ(Requests(window), (std::vector<std::string>{"/patchinfo.ini", "/p10.cpk", "/p11.cpk",
                                                          "/serverinfo.xml"}));
    // Each patch is checked against its digest and applied exactly once.
    EXPECT_EQ(CountStatus(window, "Checking the patch..."), 2u);
    EXPECT_EQ(CountStatus(window, "Applying the patch..."), 2u);
    // The latest game version is announced three times here, against once when the game was
    // already current.
    EXPECT_EQ(window.Of(WM_LATEST_GAME_VERSION).size(), 3u);
    EXPECT_TRUE(prompter_.Questions().empty());
}

TEST_F(UpdateRunTest, AnEmptyOrBlankMd5SkipsTheCheck) {
    // md5 is copied for each pass; the empty and the all-blank digest must both count as no
    // digest.
    for (const std::string md5 : {"", "    "}) {
        // SetUpChain rebuilds the three versions and reinstalls 1.0, so the second pass starts
        // from the same state as the first.
        SetUpChain();
        // Only the 1.0 to 1.1 section is published and the latest version is 1.1, so the run
        // applies one patch and stops there.
        WritePatchInfo("1.1", {{"1.0", "1.1", "p10.cpk", md5}});
        RecordingReportWindow window;
        const auto process = NewProcess();
        EXPECT_EQ(RunToEnd(*process, window), 0);
        ExpectCompleteRun(window);
        EXPECT_EQ(CountStatus(window, "Checking the patch..."), 0u);
        EXPECT_EQ(LocalGame(), "1.1");
    }
}

TEST_F(UpdateRunTest, Md5MismatchDownloadsAgainUntilStop) {
    // The 1.0 patch gets a digest of 32 zeros that cannot match the real one, so the run never
    // applies it and keeps downloading it again.
    SetUpChain(std::string(32, '0'));
    RecordingReportWindow window;
    const auto process = NewProcess();
    // Start returns 1 once the worker is running; the test then watches the window while the run
    // loops.
    ASSERT_EQ(process->Start(&window), 1);
    // Waits for three logged GET lines for /p10.cpk, the first download and two repeats; rfind
    // with position 0 only matches at the start of the text.
    const bool repeated = window.WaitUntil([](const auto& entries) {
        return std::count_if(entries.begin(), entries.end(), [](const auto& entry) {
                   return entry.notice.id == WM_LOG_TEXT &&
                          entry.notice.text.rfind("GET /p10.cpk ", 0) == 0;
               }) >= 3;
    });
    EXPECT_TRUE(repeated);
    // Stop is the only way this run ends, and WaitForRun then reports -1.
    process->Stop();
    EXPECT_EQ(process->WaitForRun(), -1);

    // A stopped run sends neither a failure nor the ready notice.
    EXPECT_TRUE(window.Of(WM_UPDATE_FAILED).empty());
    EXPECT_TRUE(window.Of(WM_GAME_READY).empty());
    // Downloads were checked but none reached the apply phase, so the installation and LocalGame
    // stay at 1.0.
    EXPECT_GE(CountStatus(window, "Checking the patch..."), 2u);
    EXPECT_EQ(CountStatus(window, "Applying the patch..."), 0u);
    EXPECT_EQ(LocalGame(), "1.0");
    ExpectInstallation(Install(), kVersion10);
}

TEST_F(UpdateRunTest, NoPatchForTheInstalledVersionRetryFinishesTheRun) {
    SetUpChain();
    // No section starts from 0.9, so the run finds no patch for the installed version and asks.
    WriteConfig("0.9");
    // One Retry is scripted for that single question.
    prompter_.Push(Answer::kRetry);
    RecordingReportWindow window;
    const auto process = NewProcess();
    // After Retry the run still ends with 0 and a complete run; patchinfo.ini is requested only
    // once, so Retry does not fetch the list again.
    EXPECT_EQ(RunToEnd(*process, window), 0);
    ExpectCompleteRun(window);
    ASSERT_EQ(prompter_.Questions().size(), 1u);
    EXPECT_EQ(prompter_.Questions()[0].text,
              "No patch was found for the installed game version. Retry?");
    EXPECT_EQ(Requests(window), (std::vector<std::string>{"/patchinfo.ini", "/serverinfo.xml"}));
}

TEST_F(UpdateRunTest, NoPatchForTheInstalledVersionCancelEndsTheProcess) {
    SetUpChain();
    WriteConfig("0.9");
    // The block runs in a death-test child with its own Cancel prompter; Cancel must end that
    // process with code 0 from inside the run, because a run that returns falls through to
    // _Exit(3) and fails the exit-code match.
    EXPECT_EXIT(
        {
            ScriptedPrompter cancel({Answer::kCancel});
            platform::ScopedPrompter scoped(cancel);
            RecordingReportWindow window;
            const auto process = NewProcess();
            process->Start(&window);
            process->WaitForRun();
            std::_Exit(3);  // the run came back: not what Cancel does
        },
        ::testing::ExitedWithCode(0), "");
}

// Another process holds "zarn_client" the way a running game does, until told to
// let go.
class GameClient {
  public:
    // Two pipes link parent and child: the child reports over ready whether it got the lock, then
    // blocks reading release until the parent closes its end. The constructor returns only after
    // that report, so Holding() is settled by then.
    GameClient() {
        int ready[2], release[2];
        // If a pipe cannot be made, no child exists and holding_ stays false, so tests stop at
        // ASSERT_TRUE(Holding()).
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        // Child branch: it closes the ends it does not use, so its read below sees end-of-file
        // once the parent closes release[1].
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // The lock object lives until the child leaves through _exit, which skips the test
            // framework's exit handlers in the forked copy.
            platform::NamedLock lock("zarn_client");
            const char held = lock.TryAcquire() ? 'y' : 'n';
            (void)!::write(ready[1], &held, 1);
            char ignored;
            (void)!::read(release[0], &ignored, 1);  // returns when the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        // The parent keeps only release's write end; Quit closing it is the signal for the child
        // to exit.
        release_ = release[1];
        char held = 'n';
        // If fork failed, the parent closed the only write end of ready just above, so read
        // returns 0 and holding_ is false instead of blocking.
        holding_ = ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~GameClient() { Quit(); }
    bool Holding() const { return holding_; }
    // Can run twice: each field is reset after use, so the destructor after an explicit Quit
    // closes and waits for nothing.
    void Quit() {
        if (release_ >= 0) ::close(release_);
        release_ = -1;
        // waitpid returns only once the child has ended, so the child process is gone when Quit
        // returns.
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool holding_ = false;
};

// Answers Retry to the "ClientRunning" box; at the second one the game ends first.
class ClosingGamePrompter : public platform::Prompter {
  public:
    ClosingGamePrompter(GameClient& game, Answer answer) : game_(game), answer_(answer) {}
    // Every box must offer Retry and Cancel. At the second box the game ends before the answer is
    // returned, so that Retry lets the run go on, while the first Retry meets a game still running
    // and brings the box back.
    Answer Ask(const std::string& text, const std::string&, platform::Buttons buttons,
               platform::Icon) override {
        questions.push_back(text);
        EXPECT_EQ(buttons, platform::Buttons::kRetryCancel);
        if (questions.size() == 2) game_.Quit();
        return answer_;
    }
    std::vector<std::string> questions;

  private:
    GameClient& game_;
    Answer answer_;
};

TEST_F(UpdateRunTest, RunningGameClientIsAskedToCloseUntilItLetsGo) {
    SetUpChain();
    GameClient game;
    // The child must actually hold the named lock, or the run would never ask about a running
    // game.
    ASSERT_TRUE(game.Holding());
    ClosingGamePrompter prompter(game, Answer::kRetry);
    platform::ScopedPrompter scoped(prompter);
    RecordingReportWindow window;
    const auto process = NewProcess();
    EXPECT_EQ(RunToEnd(*process, window), 0);
    ExpectCompleteRun(window);
    // Exactly two boxes: one Retry while the game runs, one after ClosingGamePrompter ended it.
    ASSERT_EQ(prompter.questions.size(), 2u);
    EXPECT_EQ(prompter.questions[0], "The game is running. Close it, then press Retry.");
    ExpectInstallation(Install(), kVersion12);
}

TEST_F(UpdateRunTest, CancelWhileTheGameRunsChangesNothing) {
    SetUpChain();
    GameClient game;
    ASSERT_TRUE(game.Holding());
    ScriptedPrompter cancel({Answer::kCancel});
    platform::ScopedPrompter scoped(cancel);
    RecordingReportWindow window;
    const auto process = NewProcess();
    // Cancel in the running-game box ends the run with -1 and one failure notice, whereas Cancel
    // in the no-patch box ends the whole process.
    EXPECT_EQ(RunToEnd(*process, window), -1);
    EXPECT_EQ(window.Of(WM_UPDATE_FAILED).size(), 1u);
    EXPECT_EQ(cancel.Questions().size(), 1u);
    // The patch was already downloaded, yet nothing in the installation changed.
    ExpectInstallation(Install(), kVersion10);
    EXPECT_EQ(LocalGame(), "1.0");
    EXPECT_TRUE(PathExists(Install("launcher/p10.cpk")));  // kept for the next run
}

TEST_F(UpdateRunTest, StopBetweenTwoFilesLeavesTheSecondUntouched) {
    // Names of up to four bytes are their own keys: "a" is applied before "b".
    BuildTree(dir_ / "old", {{{"a", "old a"}, {"b", "old b"}}, {}});
    // Two plain files and no archives; the patch ab.cpk changes both.
    BuildTree(dir_ / "new", {{{"a", "new a"}, {"b", "new b"}}, {}});
    MakePatch(dir_ / "old", dir_ / "new", "ab.cpk");
    InstallTree(dir_ / "old");
    WriteConfig("1.0");
    // An empty digest skips the check, so the run goes from download straight to applying.
    WritePatchInfo("2.0", {{"1.0", "2.0", "ab.cpk", ""}});

    // The first file's progress blocks the worker until the test has asked to stop.
    class StoppingWindow : public RecordingReportWindow {
      public:
        // Runs on the worker's thread, so blocking here holds the update between the first and the
        // second file.
        void Post(const Notice& notice) override {
            RecordingReportWindow::Post(notice);
            // The test takes a status with wParam 2 as the start of the apply phase; progress
            // before it, such as the download's, is ignored.
            if (notice.id == WM_STATUS_TEXT && notice.wParam == 2) applying_ = true;
            // process is null until the test has set it; once stopRequested is set, later progress
            // notices pass straight through the wait.
            if (notice.id != WM_PROGRESS_POS || !applying_ || process == nullptr) return;
            firstFileDone = true;
            // Waits at most 10 s for the stop request, so a run that never sees Stop fails its
            // checks instead of hanging the suite.
            const uint64_t deadline = platform::NowMs() + 10000;
            while (process->stopRequested == 0 && platform::NowMs() < deadline)
                platform::SleepMs(1);
        }
        Process* process = nullptr;
        std::atomic<bool> firstFileDone{false};

      private:
        std::atomic<bool> applying_{false};
    } window;
    const auto process = NewProcess();
    // Set before Start, so the worker never reaches the wait without a process to watch.
    window.process = process.get();
    ASSERT_EQ(process->Start(&window), 1);
    // The main thread waits the same 10 s for the first file to finish before asking the run to
    // stop.
    const uint64_t deadline = platform::NowMs() + 10000;
    while (!window.firstFileDone && platform::NowMs() < deadline) platform::SleepMs(1);
    ASSERT_TRUE(window.firstFileDone);
    // The worker is still held in Post, so the stop request lands before the second file.
    process->Stop();
    EXPECT_EQ(process->WaitForRun(), -1);

    // a holds its new content and b its old one: the stop took effect between the two files,
    // LocalGame stays 1.0 and the patch stays in launcher/.
    EXPECT_EQ(ReadFile(Install("a")), "new a");
    EXPECT_EQ(ReadFile(Install("b")), "old b");
    EXPECT_EQ(LocalGame(), "1.0");
    EXPECT_TRUE(window.Of(WM_UPDATE_FAILED).empty());
    EXPECT_TRUE(window.Of(WM_GAME_READY).empty());
    EXPECT_TRUE(PathExists(Install("launcher/ab.cpk")));
}

TEST_F(UpdateRunTest, PatchPathsOutsideTheInstallationAreRefused) {
    const std::string outside = dir_ / "outside";
    std::filesystem::create_directories(outside);
    // A patch built by hand: a parent-relative path, an absolute path under outside, a plain file
    // and an item addressed inside data\pack.cpk.
    ASSERT_TRUE(BuildArchive(Www("evil.cpk"), {{"..\\..\\outside.txt", "escaped"},
                                               {outside + "\\absolute.txt", "escaped"},
                                               {"bin\\fine.txt", "applied"},
                                               {"data\\pack.cpk\\inner.txt", "merged"}}));
    WriteConfig("1.0");
    // Empty digest: no check, so only the path rules decide what is written.
    WritePatchInfo("1.1", {{"1.0", "1.1", "evil.cpk", ""}});
    RecordingReportWindow window;
    const auto process = NewProcess();
    EXPECT_EQ(RunToEnd(*process, window), 0);

    ExpectCompleteRun(window);
    EXPECT_EQ(ReadFile(Install("bin/fine.txt")), "applied");
    EXPECT_EQ(ReadArchiveItem(Install("data/pack.cpk"), "inner.txt"), "merged");
    // Neither escape lands anywhere, and the outside directory stays empty.
    EXPECT_FALSE(PathExists(dir_ / "outside.txt"));
    EXPECT_FALSE(PathExists(Install("../outside.txt")));
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    // Two questions, as many as there are refused paths, yet the run still ends at 1.1.
    EXPECT_EQ(prompter_.Questions().size(), 2u);
    EXPECT_EQ(LocalGame(), "1.1");
}

class SignedPatchInfoTest : public UpdateRunTest {
  protected:
    // Built in dir_, which the base fixture constructs before this member.
    MinisignKey key_{dir_.Path()};
};

TEST_F(SignedPatchInfoTest, AValidSignatureLetsTheRunGoOn) {
    ASSERT_FALSE(key_.PublicKey().empty());
    SetUpChain();
    WriteConfig("1.0", "1", key_.PublicKey());
    // Signed after SetUpChain wrote patchinfo.ini, so the signature covers the final file; the
    // config above supplies the matching public key.
    ASSERT_TRUE(key_.Sign(Www("patchinfo.ini")));
    RecordingReportWindow window;
    const auto process = NewProcess();
    EXPECT_EQ(RunToEnd(*process, window), 0);
    ExpectCompleteRun(window);
    EXPECT_EQ(LocalGame(), "1.2");
    // The signature is fetched right after the information file and before any patch.
    EXPECT_EQ(Requests(window),
              (std::vector<std::string>{"/patchinfo.ini", "/patchinfo.ini.minisig", "/p10.cpk",
                                        "/p11.cpk", "/serverinfo.xml"}));
}

TEST_F(SignedPatchInfoTest, AMissingOrBadSignatureFailsBeforeAnyPatch) {
    ASSERT_FALSE(key_.PublicKey().empty());
    SetUpChain();
    // Also a newer launcher: it must not be fetched either.
    WritePatchInfo("1.2", {{"1.0", "1.1", "p10.cpk", patch10Md5_}}, "2");
    WriteConfig("1.0", "1", key_.PublicKey());
    TempDir otherDir;
    MinisignKey otherKey(otherDir.Path());
    // The cases run in order on shared files: no signature, a signature by another key, then a
    // signature made with the right key over different content.
    const std::function<void()> cases[] = {
        [&] { std::filesystem::remove(Www("patchinfo.ini.minisig")); },
        [&] { ASSERT_TRUE(otherKey.Sign(Www("patchinfo.ini"))); },
        [&] {
            WriteFile(dir_ / "other.ini", "[version]\nlatest_game=1.0\n");
            ASSERT_TRUE(key_.Sign(dir_ / "other.ini", false, Www("patchinfo.ini.minisig")));
        },
    };
    // Each case gets a fresh process and window, and its run must end with -1 and exactly one
    // failure notice.
    for (const auto& prepare : cases) {
        prepare();
        RecordingReportWindow window;
        const auto process = NewProcess();
        EXPECT_EQ(RunToEnd(*process, window), -1);
        EXPECT_EQ(window.Of(WM_UPDATE_FAILED).size(), 1u);
        EXPECT_TRUE(window.Of(WM_GAME_READY).empty());
        const auto requests = Requests(window);
        // Only the information file and its signature may be requested: no patch, no serverinfo,
        // nothing for the newer launcher.
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.front(), "/patchinfo.ini");
        for (const std::string& request : requests) {
            EXPECT_TRUE(request == "/patchinfo.ini" || request == "/patchinfo.ini.minisig")
                << request;
        }
        // No latest version is announced, no copy of patchinfo.ini is kept in launcher/, and both
        // local versions stay as configured.
        EXPECT_TRUE(window.Of(WM_LATEST_GAME_VERSION).empty());
        EXPECT_FALSE(PathExists(Install("launcher/patchinfo.ini")));
        EXPECT_EQ(LocalGame(), "1.0");
        EXPECT_EQ(LocalLauncher(), "1");
    }
}

}  // namespace
}  // namespace zarn::test
