/*
 * Drives PatchApplication over patch archives built at launcher/patch.cpk inside a temporary
 * installation that is the working directory. An item whose path runs through a name ending in
 * .cpk, upper case included, is merged into that game archive, which is created when absent; other
 * items become loose files. The fixture records progress and report notices through a window,
 * answers prompts with a scripted prompter that says Yes by default, and owns the stop flag handed
 * to PatchApplication. Afterwards archives are checked with CpkVerifier.
 */
#include "update/patch_application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive_builder.h"
#include "cpk/cpk_archive.h"
#include "cpk/cpk_path_key.h"
#include "cpk/cpk_verifier.h"
#include "platform/program.h"
#include "platform/prompter.h"
#include "recording_report_window.h"
#include "scripted_prompter.h"
#include "temp_dir.h"
#include "text_table_fixture.h"

namespace zarn {
namespace {

using platform::Answer;
using test::ArchiveFile;
using test::BuildArchive;
using test::PathExists;
using test::ReadArchiveItem;
using test::ReadFile;
using test::WriteFile;

// Fills deterministic content in which neighbouring bytes differ and the pattern shifts every 4096
// bytes, so a misplaced or repeated block shows up. For example, seed 'a' at i = 5 gives 'a' + 35
// % 31 = 'e'.
std::string Pattern(size_t size, char seed) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(seed + (i * 7 + i / 4096) % 31);
    return text;
}

// An installation as the working directory, with a patch file under launcher/.
class PatchApplicationTest : public ::testing::Test {
  protected:
    // install_ ends in a slash, so launcher lands inside it. Changing into the installation is
    // needed because the patch paths and many checks are relative.
    void SetUp() override {
        std::filesystem::create_directories(install_ + "launcher");
        previous_ = std::filesystem::current_path();
        ASSERT_TRUE(platform::ChangeDirectory(install_));
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    // Builds the patch and applies it with the fixture's window and stop flag, returning Apply's
    // result; a failed build is reported but does not stop the test.
    bool Apply(const std::vector<ArchiveFile>& patch) {
        EXPECT_TRUE(BuildArchive("launcher/patch.cpk", patch));
        PatchApplication application(&window_, stop_, 0);
        return application.Apply("launcher/patch.cpk");
    }
    // Opens the archive read-only, so the check cannot alter it. An open failure becomes a single
    // problem line, so comparing with an empty vector catches it too.
    static std::vector<std::string> ArchiveProblems(const std::string& path) {
        CpkArchive archive;
        if (!archive.Open(path, CpkArchive::Access::kReadOnly)) return {"cannot open " + path};
        return CpkVerifier(archive).Run();
    }
    // Collects the wParam of each progress notice in the order posted.
    std::vector<int64_t> Percentages() const {
        std::vector<int64_t> values;
        for (const Notice& notice : window_.Of(WM_PROGRESS_POS)) values.push_back(notice.wParam);
        return values;
    }

    test::ScopedTextTable table_;
    test::ScriptedPrompter prompter_{{}, Answer::kYes};
    platform::ScopedPrompter scopedPrompter_{prompter_};
    test::RecordingReportWindow window_;
    std::atomic<int> stop_{0};
    test::TempDir dir_;
    std::string install_ = dir_ / "install/";
    std::filesystem::path previous_;
};

// Replacing two items leaves the live count unchanged and frees their two old data regions. The
// untouched item keeps its content and no prompt appears.
TEST_F(PatchApplicationTest, ReplacesItemsInsideAnExistingGameArchive) {
    ASSERT_TRUE(BuildArchive("data/pack.cpk", {{"a.txt", Pattern(5000, 'a'), true},
                                               {"textures\\ui.dds", "old ui"},
                                               {"keep.txt", "kept"}}));
    CpkHeader before;
    {
        // The inner scope closes this archive before the patch opens it again.
        CpkArchive archive;
        ASSERT_TRUE(archive.Open("data/pack.cpk"));
        before = archive.Header();
    }
    ASSERT_TRUE(Apply({{"data\\pack.cpk\\a.txt", Pattern(7000, 'b'), true},
                       {"data\\pack.cpk\\textures\\ui.dds", "new ui"}}));

    EXPECT_EQ(ReadArchiveItem("data/pack.cpk", "a.txt"), Pattern(7000, 'b'));
    EXPECT_EQ(ReadArchiveItem("data/pack.cpk", "textures\\ui.dds"), "new ui");
    EXPECT_EQ(ReadArchiveItem("data/pack.cpk", "keep.txt"), "kept");
    CpkArchive archive;
    ASSERT_TRUE(archive.Open("data/pack.cpk", CpkArchive::Access::kReadOnly));
    EXPECT_EQ(archive.Header().liveCount, before.liveCount);
    EXPECT_EQ(archive.Header().freeCount, before.freeCount + 2);  // the two old regions
    archive.Close();
    EXPECT_EQ(ArchiveProblems("data/pack.cpk"), std::vector<std::string>{});
    EXPECT_TRUE(prompter_.Questions().empty());
}

// Neither archive exists beforehand, and both must be created and pass verification. Directories
// in the item name become a backslash name inside Maps.CPK, not directories on disk.
TEST_F(PatchApplicationTest, CreatesGameArchivesThatDoNotExist) {
    ASSERT_TRUE(Apply({{"data\\pack.cpk\\a.txt", "first"},
                       {"Maps.CPK\\deep\\er\\b.txt", Pattern(3000, 'c'), true}}));
    EXPECT_EQ(ReadArchiveItem("data/pack.cpk", "a.txt"), "first");
    EXPECT_EQ(ReadArchiveItem("Maps.CPK", "deep\\er\\b.txt"), Pattern(3000, 'c'));
    EXPECT_EQ(ArchiveProblems("data/pack.cpk"), std::vector<std::string>{});
    EXPECT_EQ(ArchiveProblems("Maps.CPK"), std::vector<std::string>{});
}

// The read-only tool.dll must still be replaced, and the replaced program keeps its execute bit.
TEST_F(PatchApplicationTest, WritesPlainFilesReplacingWhatIsThere) {
    WriteFile(install_ + "bin/tool.dll", "old tool");
    ::chmod((install_ + "bin/tool.dll").c_str(), 0444);
    WriteFile(install_ + "game", "old program");
    ::chmod((install_ + "game").c_str(), 0755);
    // 20 MiB plus 123 bytes fills two whole windows and leaves 4 MiB plus 123 bytes for the third.
    const std::string large = Pattern(20 * 1024 * 1024 + 123, 'd');  // three 8 MiB windows
    ASSERT_TRUE(Apply({{"bin\\tool.dll", "new tool"},
                       {"game", "new program"},
                       {"docs\\big.bin", large},
                       {"docs\\packed.txt", Pattern(100000, 'e'), true}}));

    EXPECT_EQ(ReadFile(install_ + "bin/tool.dll"), "new tool");
    EXPECT_EQ(ReadFile(install_ + "game"), "new program");
    struct stat info {};
    ASSERT_EQ(::stat((install_ + "game").c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IXUSR, 0u) << "a replaced program stays executable";
    EXPECT_TRUE(ReadFile(install_ + "docs/big.bin") == large);
    EXPECT_EQ(ReadFile(install_ + "docs/packed.txt"), Pattern(100000, 'e'));
    // Progress must end at 100 and never go backwards.
    const std::vector<int64_t> percentages = Percentages();
    ASSERT_FALSE(percentages.empty());
    EXPECT_EQ(percentages.back(), 100);
    EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end()));
}

// Each escaping item is refused and reported while the ordinary item is still written, and Apply
// still returns true. The symbolic link named link points outside, so writing through it must be
// refused as well.
TEST_F(PatchApplicationTest, RefusesPathsOutsideTheInstallationAndAppliesTheRest) {
    const std::string outside = dir_ / "outside";
    std::filesystem::create_directories(outside);
    std::filesystem::create_symlink(outside, install_ + "link");
    ASSERT_TRUE(Apply({{"..\\..\\outside.txt", "escaped"},
                       {outside + "\\absolute.txt", "escaped"},
                       {"C:\\drive.txt", "escaped"},
                       {"link\\through.txt", "escaped"},
                       {"data\\..\\..\\up.cpk\\item.txt", "escaped"},
                       {"bin\\fine.txt", "applied"}}));

    EXPECT_EQ(ReadFile(install_ + "bin/fine.txt"), "applied");
    EXPECT_FALSE(PathExists(dir_ / "outside.txt"));
    EXPECT_FALSE(PathExists(dir_ / "up.cpk"));
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    EXPECT_FALSE(PathExists("/outside.txt"));
    // One report per refused directory, each naming it.
    const auto questions = prompter_.Questions();
    // Each of the five refused items gives one question; the check only needs some question to
    // name data\.. and another to name the outside directory.
    ASSERT_EQ(questions.size(), 5u);
    for (const auto& question : questions) {
        EXPECT_NE(question.text.find("A file could not be created.\r\n"), std::string::npos);
    }
    // True when any question's text contains the given path.
    const auto names = [&](const std::string& path) {
        return std::any_of(questions.begin(), questions.end(), [&](const auto& question) {
            return question.text.find(path) != std::string::npos;
        });
    };
    EXPECT_TRUE(names("data\\.."));
    EXPECT_TRUE(names(outside));
}

// Loose files, and items merged into a game archive: those merged before the stop
// are committed, and the archive stays sound.
TEST_F(PatchApplicationTest, StopBetweenTwoFilesLeavesTheSecondUntouched) {
    // The stop comes when the first file has been written.
    class StoppingWindow : public test::RecordingReportWindow {
      public:
        explicit StoppingWindow(std::atomic<int>& stop) : stop_(stop) {}
        // Records the notice first, then raises the stop flag on the first progress notice. The
        // test expects that notice after the first item is written, so the second item must stay
        // as it was.
        void Post(const Notice& notice) override {
            RecordingReportWindow::Post(notice);
            if (notice.id == WM_PROGRESS_POS) stop_ = 1;
        }

      private:
        std::atomic<int>& stop_;
    };
    const auto loose = [&](const std::string& name) { return ReadFile(install_ + name); };
    // Verifies the archive before reading from it, so a stop that left it damaged fails here.
    const auto merged = [&](const std::string& name) {
        EXPECT_EQ(ArchiveProblems("data/pack.cpk"), std::vector<std::string>{});
        return ReadArchiveItem("data/pack.cpk", name);
    };
    struct Case {
        std::string prefix;
        std::function<std::string(const std::string&)> read;
    };
    // The same two-item patch runs once as loose files and once merged into data/pack.cpk, with
    // the flag and the old contents reset each time.
    for (const Case& c : {Case{"", loose}, Case{"data\\pack.cpk\\", merged}}) {
        SCOPED_TRACE(c.prefix);
        stop_ = 0;
        WriteFile(install_ + "a", "old a");
        WriteFile(install_ + "b", "old b");
        ASSERT_TRUE(BuildArchive("data/pack.cpk", {{"a", "old a"}, {"b", "old b"}}));
        StoppingWindow window(stop_);
        ASSERT_TRUE(BuildArchive("launcher/patch.cpk",
                                 {{c.prefix + "b", "new b"}, {c.prefix + "a", "new a"}}));
        // Items come in key order (names of up to four bytes are their own keys).
        const bool aFirst = CpkPathKey(c.prefix + "a") < CpkPathKey(c.prefix + "b");
        // The order is derived from the keys rather than fixed, because the patch lists b before
        // a.
        const std::string first = aFirst ? "a" : "b";
        const std::string second = aFirst ? "b" : "a";
        PatchApplication application(&window, stop_, 0);
        // A stopped application returns false, and exactly one progress notice is posted.
        EXPECT_FALSE(application.Apply("launcher/patch.cpk"));
        EXPECT_EQ(c.read(first), "new " + first);
        EXPECT_EQ(c.read(second), "old " + second);
        EXPECT_EQ(window.Of(WM_PROGRESS_POS).size(), 1u);
    }
}

// A directory where a file should go cannot be replaced: the report, then the
// Abort/Retry/Ignore box.
TEST_F(PatchApplicationTest, UnwritableOutputAsksAbortRetryIgnore) {
    // answer goes to the Abort/Retry/Ignore box; applied and laterFileWritten are what Apply
    // returns and whether z exists afterwards.
    struct Case {
        Answer answer;
        bool applied;
        bool laterFileWritten;
    };
    // Ignore skips a, writes z, and Apply succeeds; Abort stops before z, and Apply fails.
    for (const Case& c : {Case{Answer::kIgnore, true, true}, Case{Answer::kAbort, false, false}}) {
        std::filesystem::remove_all(install_ + "z");
        // A directory with contents at a stands where the file a must go, so it cannot be deleted.
        std::filesystem::create_directories(install_ + "a/occupied");
        // The first answer, Yes, closes the deletion report; the second answers the box.
        test::ScriptedPrompter prompter({Answer::kYes, c.answer});
        platform::ScopedPrompter scoped(prompter);
        EXPECT_EQ(Apply({{"a", "new a"}, {"z", "new z"}}), c.applied);
        EXPECT_EQ(PathExists(install_ + "z"), c.laterFileWritten);
        const auto questions = prompter.Questions();
        ASSERT_EQ(questions.size(), 2u);
        EXPECT_NE(questions[0].text.find("The file a could not be deleted."), std::string::npos);
        EXPECT_EQ(questions[1].text, "a");
        EXPECT_EQ(questions[1].caption, "A file could not be created.");
        EXPECT_EQ(questions[1].buttons, platform::Buttons::kAbortRetryIgnore);
    }
}

// 200 bytes of x are rejected with one report saying the file is not a game archive; a missing
// patch fails as well.
TEST_F(PatchApplicationTest, DamagedPatchFailsWithItsReport) {
    WriteFile(install_ + "launcher/patch.cpk", std::string(200, 'x'));
    PatchApplication application(&window_, stop_, 0);
    EXPECT_FALSE(application.Apply("launcher/patch.cpk"));
    ASSERT_EQ(prompter_.Questions().size(), 1u);
    EXPECT_NE(prompter_.Questions()[0].text.find("is not a game archive"), std::string::npos);
    EXPECT_FALSE(application.Apply("launcher/missing.cpk"));
}

}  // namespace
}  // namespace zarn
