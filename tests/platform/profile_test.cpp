/*
 * These are table-driven tests of the INI profile reader and writer. Each read case writes a file,
 * then checks the value returned for one section and key. Each write case checks the whole file
 * after one write and that a read returns the written value. A forked child writing under a
 * file-size limit checks that an interrupted write leaves the old file whole.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "temp_dir.h"

namespace zarn::platform {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The name becomes the test's suffix. An expected value of "" stands both for an empty value and
// for not found.
struct ReadCase {
    const char* name;
    const char* contents;
    const char* section;
    const char* key;
    const char* expected;
};

class ProfileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FindsTheValue) {
    const ReadCase& c = GetParam();
    TempDir dir;
    WriteFile(dir / "a.ini", c.contents);
    EXPECT_EQ(ReadProfileString(dir / "a.ini", c.section, c.key), c.expected);
}

// The cases set out the rules: one outer pair of double or single quotes is stripped and an
// unbalanced quote is kept. Blanks around key and value are trimmed, and CR is dropped. Names
// match without regard to case, the first key and the first section win, and lines starting with
// ';' are ignored. Only the first '=' splits key from value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    testing::Values(ReadCase{"plain", "[Launcher]\nPatchInfo=http://h/p.ini\n", "Launcher",
                             "PatchInfo", "http://h/p.ini"},
                    ReadCase{"double_quotes", "[L]\nk=\"a b\"\n", "L", "k", "a b"},
                    ReadCase{"single_quotes", "[L]\nk='a b'\n", "L", "k", "a b"},
                    ReadCase{"one_pair_only", "[L]\nk=\"\"x\"\"\n", "L", "k", "\"x\""},
                    ReadCase{"unbalanced_quote_kept", "[L]\nk=\"x\n", "L", "k", "\"x"},
                    ReadCase{"blanks_trimmed", "[L]\n  k  =   v w  \t\n", "L", "k", "v w"},
                    ReadCase{"crlf_lines", "[L]\r\nk=v\r\n", "L", "k", "v"},
                    ReadCase{"names_ignore_case", "[launcher]\nlocalgame=1.0\n", "Launcher",
                             "LocalGame", "1.0"},
                    ReadCase{"first_key_wins", "[L]\nk=1\nk=2\n", "L", "k", "1"},
                    ReadCase{"first_section_wins", "[L]\nk=1\n[L]\nk=2\n", "L", "k", "1"},
                    ReadCase{"other_section_ignored", "[M]\nk=1\n[L]\nj=2\n", "L", "k", ""},
                    ReadCase{"comment_ignored", "[L]\n;k=1\nk=2\n", "L", "k", "2"},
                    ReadCase{"equals_in_value", "[L]\nu=a=b\n", "L", "u", "a=b"},
                    ReadCase{"missing_key", "[L]\nk=1\n", "L", "x", ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A missing file reads as empty, the same as a missing key.
TEST(ProfileRead, MissingFileReadsEmpty) {
    TempDir dir;
    EXPECT_EQ(ReadProfileString(dir / "none.ini", "L", "k"), "");
}

struct WriteCase {
    const char* name;
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

class ProfileWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyTheKey) {
    const WriteCase& c = GetParam();
    TempDir dir;
    if (c.before != nullptr) WriteFile(dir / "a.ini", c.before);
    ASSERT_TRUE(WriteProfileString(dir / "a.ini", c.section, c.key, c.value));
    EXPECT_EQ(ReadFile(dir / "a.ini"), c.after);
    EXPECT_EQ(ReadProfileString(dir / "a.ini", c.section, c.key), c.value);
}

// An existing key is rewritten in place using the caller's spelling of its name. A new key goes
// after the section's last key, before the blank line. A missing section is appended at the end,
// and a missing file is created.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWrite,
    testing::Values(WriteCase{"in_place", "; top\n[L]\nA=1\nLocalGame=1.0\nB=2\n", "L", "localgame",
                              "1.1", "; top\n[L]\nA=1\nlocalgame=1.1\nB=2\n"},
                    WriteCase{"append_to_section", "[L]\nA=1\n\n[M]\nC=3\n", "L", "B", "2",
                              "[L]\nA=1\nB=2\n\n[M]\nC=3\n"},
                    WriteCase{"create_section", "[M]\nC=3\n", "L", "B", "2",
                              "[M]\nC=3\n[L]\nB=2\n"},
                    WriteCase{"create_file", nullptr, "L", "B", "2", "[L]\nB=2\n"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A write that dies before its rename (here: the file-size limit stops the temporary
// file) leaves the old file whole.
TEST(ProfileWrite, InterruptedWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string old = "[L]\nk=old\n";
    WriteFile(dir / "a.ini", old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action is restored so that exceeding the limit kills the child, which the
        // parent checks with WIFSIGNALED.
        std::signal(SIGXFSZ, SIG_DFL);
        // Soft and hard limits of 4 bytes are both below the 100-byte value, so writing the new
        // content crosses the limit.
        rlimit limit{4, 4};
        setrlimit(RLIMIT_FSIZE, &limit);
        WriteProfileString(dir / "a.ini", "L", "k", std::string(100, 'x'));
        // This line is reached only if the write survived the limit, and then the WIFSIGNALED
        // assertion fails.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadFile(dir / "a.ini"), old);
}

}  // namespace
}  // namespace zarn::platform
