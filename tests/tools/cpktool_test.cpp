/*
 * Runs the cpktool command-line program on fixture trees and checks its archives by listing,
 * verifying, extracting and comparing bytes. Pattern and MakeTree build reproducible inputs, and
 * SameTrees compares an extracted tree with its source. Each test checks the exit status and the
 * text output. The tests also damage an archive, pass bad arguments, store a path with parent
 * steps, and build a patch from two trees.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "cpktool_runner.h"
#include "temp_dir.h"

namespace zarn {
namespace {

using test::RunCpktool;

std::string Pattern(size_t size, int seed) {
    std::string content(size, '\0');
    // Each value repeats four times and the sequence repeats every 388 bytes; seed 1 gives
    // 1,1,1,1,2,2,2,2, so the content compresses well.
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i / 4 + seed) % 97);
    return content;
}

void MakeTree(const std::string& root) {
    // The tree covers nesting, a directory name with a dot, an empty directory, an empty file and
    // raw binary bytes.
    std::filesystem::create_directories(root + "/textures/ui");
    std::filesystem::create_directories(root + "/maps.old");
    std::filesystem::create_directories(root + "/empty");
    test::WriteFile(root + "/textures/ui/Button.dds", Pattern(70000, 1));
    test::WriteFile(root + "/textures/noise.bin", std::string("\x01\x7f\x33\x90\x12", 5));
    test::WriteFile(root + "/maps.old/x", "");
    test::WriteFile(root + "/readme.txt", "hello");
}

bool SameTrees(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    // Only entries of `a` are looked up in `b`, so extra entries in `b` pass. In the first test,
    // out/ also holds packed/ and docs/.
    for (const auto& entry : fs::recursive_directory_iterator(a)) {
        const fs::path other = fs::path(b) / fs::relative(entry.path(), a);
        if (entry.is_directory() ? !fs::is_directory(other)
                                 : test::ReadFile(entry.path()) != test::ReadFile(other)) {
            return false;
        }
    }
    return true;
}

TEST(Cpktool, AddedTreesExtractByteIdentical) {
    const test::TempDir dir;
    MakeTree(dir / "tree");
    const std::string archive = dir / "a.cpk";
    ASSERT_EQ(RunCpktool({"create", archive}), 0);
    ASSERT_EQ(RunCpktool({"add", archive, dir / "tree"}), 0);
    // --as stores the tree under a backslash-separated archive prefix, and --lzo compresses it.
    ASSERT_EQ(RunCpktool({"add", archive, dir / "tree", "--as", "packed\\copy", "--lzo"}), 0);
    ASSERT_EQ(RunCpktool({"add", archive, dir / "tree/readme.txt", "--as", "docs\\ReadMe.TXT"}), 0);
    std::string output;
    ASSERT_EQ(RunCpktool({"verify", archive}, &output), 0) << output;
    EXPECT_EQ(output, "ok\n");

    ASSERT_EQ(RunCpktool({"list", archive}, &output), 0);
    EXPECT_NE(output.find("f\t70000\t"), std::string::npos);
    EXPECT_NE(output.find("\t2\t0x0001\tpacked\\copy\\textures\\ui\\Button.dds\n"),
              std::string::npos);
    EXPECT_NE(output.find("d\t0\t0\t0\t0x0003\tempty\n"), std::string::npos);
    EXPECT_NE(output.find("docs\\ReadMe.TXT\n"), std::string::npos);

    ASSERT_EQ(RunCpktool({"extract", archive, "-C", dir / "out"}), 0);
    EXPECT_TRUE(SameTrees(dir / "tree", dir / "out"));
    EXPECT_TRUE(SameTrees(dir / "tree", dir / "out/packed/copy"));
    ASSERT_EQ(RunCpktool({"extract", archive, "TEXTURES\\ui", "-C", dir / "part"}), 0);
    EXPECT_EQ(test::ReadFile(dir / "part/textures/ui/Button.dds"), Pattern(70000, 1));
    EXPECT_FALSE(test::PathExists(dir / "part/readme.txt"));

    // Removing "packed" must drop every entry under it, and --all must then show at least one free
    // entry.
    ASSERT_EQ(RunCpktool({"rm", archive, "packed"}), 0);
    ASSERT_EQ(RunCpktool({"list", archive, "--all"}, &output), 0);
    EXPECT_EQ(output.find("packed"), std::string::npos);
    EXPECT_NE(output.find("free\t"), std::string::npos);
    EXPECT_EQ(RunCpktool({"verify", archive}), 0);
}

TEST(Cpktool, FailuresGiveStatusOneAndAReason) {
    const test::TempDir dir;
    test::WriteFile(dir / "not.cpk", std::string(300, 'n'));
    // Each case pairs arguments with a fragment the output must contain, and every case expects
    // status 1.
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"verify", dir / "not.cpk"}, "not a game archive"},
        {{"list", dir / "missing.cpk"}, "cannot open"},
        {{"create", dir / "not.cpk"}, "exists"},
        {{"rm", dir / "not.cpk"}, "wrong number of arguments"},
        {{"add", dir / "x.cpk", dir / "src", "--bogus"}, "unknown option --bogus"},
        {{"frobnicate"}, "unknown command"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(RunCpktool(c.arguments, &output), 1) << c.arguments[0];
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
    std::string help;
    EXPECT_EQ(RunCpktool({"mkpatch", "--help"}, &help), 0);
    // rfind at position 0 can only match at the start, so the help text must begin with the usage
    // line.
    EXPECT_EQ(help.rfind("usage: cpktool mkpatch", 0), 0u);
}

TEST(Cpktool, VerifyNamesWhatIsWrong) {
    const test::TempDir dir;
    MakeTree(dir / "tree");
    const std::string archive = dir / "a.cpk";
    ASSERT_EQ(RunCpktool({"add", archive, dir / "tree", "--lzo"}), 0);
    std::string bytes = test::ReadFile(archive);
    // liveCount in the header, and the bytes of the compressed item.
    bytes[0x10] = static_cast<char>(bytes[0x10] + 1);
    // The stored name followed by two NULs locates the item. The 200 bytes lying 200 to 399 bytes
    // before it are then overwritten with 0x7e.
    const size_t packed = bytes.find(std::string("Button.dds\0\0", 12));
    ASSERT_NE(packed, std::string::npos);
    for (size_t i = 200; i < 400; ++i) bytes[packed - i] = '\x7e';
    test::WriteFile(archive, bytes);
    std::string output;
    // Both faults must be reported in a single run.
    EXPECT_EQ(RunCpktool({"verify", archive}, &output), 1);
    EXPECT_NE(output.find("header: liveCount"), std::string::npos) << output;
    EXPECT_NE(output.find("does not decompress"), std::string::npos) << output;
}

TEST(Cpktool, ExtractRefusesPathsLeavingTheTarget) {
    const test::TempDir dir;
    test::WriteFile(dir / "src", "x");
    const std::string archive = dir / "a.cpk";
    // The stored name climbs two levels, so from out/deeper it would land at dir/evil, which must
    // not be created.
    ASSERT_EQ(RunCpktool({"add", archive, dir / "src", "--as", "..\\..\\evil"}), 0);
    std::string output;
    EXPECT_EQ(RunCpktool({"extract", archive, "-C", dir / "out/deeper"}, &output), 1);
    EXPECT_NE(output.find("unsafe path"), std::string::npos);
    EXPECT_FALSE(test::PathExists(dir / "evil"));
}

TEST(Cpktool, PatchHoldsTheChangedFilesAndArchiveItems) {
    const test::TempDir dir;
    MakeTree(dir / "old");
    MakeTree(dir / "new");
    std::filesystem::create_directories(dir / "old/data");
    std::filesystem::create_directories(dir / "new/data");
    test::WriteFile(dir / "src/same.bin", Pattern(5000, 2));
    test::WriteFile(dir / "src/changed.bin", Pattern(5000, 3));
    // Only changed.bin differs between the two archives. same.bin matches, so it must not appear
    // in the patch.
    ASSERT_EQ(RunCpktool({"add", dir / "old/data/game.cpk", dir / "src", "--lzo"}), 0);
    test::WriteFile(dir / "src/changed.bin", Pattern(5000, 4));
    test::WriteFile(dir / "src/sub/added.bin", Pattern(100, 5));
    ASSERT_EQ(RunCpktool({"add", dir / "new/data/game.cpk", dir / "src", "--lzo"}), 0);
    // Outside the archive, readme.txt changes and textures/new.dds is added; the rest of
    // MakeTree's tree is identical in old and new.
    test::WriteFile(dir / "new/readme.txt", "hello again");
    test::WriteFile(dir / "new/textures/new.dds", "new");

    const std::string patch = dir / "patch.cpk";
    std::string output;
    ASSERT_EQ(RunCpktool({"mkpatch", dir / "old", dir / "new", patch}, &output), 0) << output;
    ASSERT_EQ(RunCpktool({"verify", patch}), 0);
    ASSERT_EQ(RunCpktool({"list", patch}, &output), 0);
    std::vector<std::string> paths;
    // Each line is reduced to its type letter and its last tab-separated field, which is the path.
    for (size_t start = 0; start < output.size();) {
        const size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end - start);
        paths.push_back(line.substr(0, 1) + " " + line.substr(line.rfind('\t') + 1));
        start = end + 1;
    }
    // The archive and its subdirectory appear as directories, holding only the new or changed
    // files.
    EXPECT_EQ(paths, (std::vector<std::string>{
                         "d data", "d data\\game.cpk", "f data\\game.cpk\\changed.bin",
                         "d data\\game.cpk\\sub", "f data\\game.cpk\\sub\\added.bin",
                         "f readme.txt", "d textures", "f textures\\new.dds"}));
    // Archive items travel with their stored bytes: extracting them gives the new files.
    ASSERT_EQ(RunCpktool({"extract", patch, "-C", dir / "x"}), 0);
    // The patch's archive item extracts as a directory holding the new contents of changed.bin.
    EXPECT_EQ(test::ReadFile(dir / "x/data/game.cpk/changed.bin"), Pattern(5000, 4));
    EXPECT_EQ(test::ReadFile(dir / "x/readme.txt"), "hello again");
}

}  // namespace
}  // namespace zarn
