/*
 * Tests the disk I/O helpers against a scripted prompter that is installed for each test, so every
 * question a helper asks is recorded and answered from a queue of pushed answers. WaitForFreeSpace
 * is driven by a probe lambda that returns a scripted series of free-space figures. WriteWithRetry
 * is driven by a sink whose first writes are cut short and whose free space also follows a script.
 * ReadExact, FileExists and QueryFreeSpace run on real files in a temporary directory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "platform/file.h"
#include "platform/prompter.h"
#include "scripted_prompter.h"
#include "temp_dir.h"
#include "util/file_exists.h"
#include "util/free_space.h"
#include "util/read_exact.h"
#include "util/write_with_retry.h"

namespace zarn {
namespace {

using platform::Answer;

// A sink over a real file whose first writes come out short, on a volume whose free
// space follows a script.
class ShortWritingSink : public FileWriter {
  public:
    ShortWritingSink(const platform::File& file, int shortWrites, std::deque<uint64_t> space)
        : FileWriter(file), shortWrites_(shortWrites), space_(std::move(space)) {}
    int64_t Write(const void* data, size_t length) override {
        ++writes_;
        // The post-decrement compares before counting down, so with shortWrites 1 the first call
        // writes length/2 (6 bytes become 3) and every later call writes the full length.
        return FileWriter::Write(data, shortWrites_-- > 0 ? length / 2 : length);
    }
    // Each call drops the front figure only while more remain, so the last figure repeats forever:
    // {0, 1<<20} reads 0, then 1 MiB on every later call.
    uint64_t FreeSpace() const override {
        const uint64_t free = space_.front();
        if (space_.size() > 1) space_.pop_front();
        return free;
    }
    int writes_ = 0;

  private:
    int shortWrites_;
    mutable std::deque<uint64_t> space_;
};

class DiskIoTest : public ::testing::Test {
  protected:
    test::TempDir dir_;
    test::ScriptedPrompter prompter_;
    // Members are built in declaration order, so the scope is built after prompter_ exists and is
    // destroyed before it.
    platform::ScopedPrompter scoped_{prompter_};
};

TEST_F(DiskIoTest, WaitForFreeSpaceAsksUntilRetryFindsRoom) {
    // Against a need of 4096, the two readings of 100 fall short and use up the two pushed Retry
    // answers; the reading of 5000 is enough, so exactly two questions are asked.
    std::deque<uint64_t> space{100, 100, 5000};
    const auto probe = [&space] {
        const uint64_t free = space.front();
        space.pop_front();
        return free;
    };
    prompter_.Push(Answer::kRetry);
    prompter_.Push(Answer::kRetry);
    EXPECT_TRUE(WaitForFreeSpace(4096, probe));
    const auto questions = prompter_.Questions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].text, "磁盘空间不足 4096 byte, 建议先释放一部分空间");
    EXPECT_EQ(questions[0].caption, "警告");
    EXPECT_EQ(questions[0].buttons, platform::Buttons::kRetryCancel);
}

TEST_F(DiskIoTest, WaitForFreeSpaceReturnsAtOnceOrFailsOnCancel) {
    // Free space equal to the need counts as enough and asks nothing, while 9 of 10 asks once and
    // Cancel gives false.
    EXPECT_TRUE(WaitForFreeSpace(10, [] { return uint64_t{10}; }));
    EXPECT_TRUE(prompter_.Questions().empty());
    prompter_.Push(Answer::kCancel);
    EXPECT_FALSE(WaitForFreeSpace(10, [] { return uint64_t{9}; }));
    EXPECT_EQ(prompter_.Questions().size(), 1u);
}

// After a short write and Retry the whole block is written again from its position,
// over whatever the failed attempt left.
TEST_F(DiskIoTest, WriteWithRetryRewritesTheBlockAtItsPosition) {
    const platform::File file = platform::File::Open(dir_ / "out", platform::File::Mode::kCreate);
    ASSERT_TRUE(file.WriteFullyAt("0123456789", 10, 0));
    // The first write stores only "abc" at offset 4 and the first free-space reading is 0. After
    // one Retry, the full six bytes go again to offset 4, giving two writes and "0123abcdef".
    ShortWritingSink sink(file, 1, {0, 1 << 20});
    // The sink is placed at the same offset that is passed to WriteWithRetry as the block's
    // position.
    sink.Seek(4);
    prompter_.Push(Answer::kRetry);
    EXPECT_TRUE(WriteWithRetry(sink, "abcdef", 6, 4));
    EXPECT_EQ(sink.writes_, 2);
    EXPECT_EQ(prompter_.Questions().size(), 1u);
    EXPECT_EQ(test::ReadFile(dir_ / "out"), "0123abcdef");
}

TEST_F(DiskIoTest, WriteWithRetryWithoutPositionOrAfterCancelFails) {
    const platform::File file = platform::File::Open(dir_ / "out", platform::File::Mode::kCreate);
    ShortWritingSink noRetry(file, 1, {0});
    // With kNoRetry as the position, a single short write fails at once and no question is asked.
    EXPECT_FALSE(WriteWithRetry(noRetry, "abcdef", 6, kNoRetry));
    EXPECT_EQ(noRetry.writes_, 1);
    EXPECT_TRUE(prompter_.Questions().empty());

    ShortWritingSink cancelled(file, 1, {0});
    prompter_.Push(Answer::kCancel);
    EXPECT_FALSE(WriteWithRetry(cancelled, "abcdef", 6, 0));
    EXPECT_EQ(cancelled.writes_, 1);
}

TEST_F(DiskIoTest, ReadExactReportsShortReads) {
    test::WriteFile(dir_ / "in", "12345");
    const platform::File file = platform::File::Open(dir_ / "in", platform::File::Mode::kRead);
    char buffer[8] = {};
    EXPECT_TRUE(ReadExact(file, buffer, 5, 0));
    EXPECT_EQ(std::string(buffer, 5), "12345");
    EXPECT_TRUE(prompter_.Questions().empty());
    // Only 2 bytes lie past offset 3 of the 5-byte file, so asking for 3 fails. rfind(..., 0) == 0
    // is a prefix test on the message.
    EXPECT_FALSE(ReadExact(file, buffer, 3, 3));
    ASSERT_EQ(prompter_.Questions().size(), 1u);
    EXPECT_EQ(prompter_.Questions()[0].text.rfind("CE_CANNOT_READ_DISC_FILE", 0), 0u);
}

TEST_F(DiskIoTest, FileExistsForFilesAndDirectories) {
    test::WriteFile(dir_ / "file", "x");
    EXPECT_TRUE(FileExists(dir_ / "file"));
    // A directory path counts as existing as well as a file.
    EXPECT_TRUE(FileExists(dir_.Path()));
    EXPECT_FALSE(FileExists(dir_ / "missing"));
    EXPECT_GT(QueryFreeSpace(), 0u);
}

}  // namespace
}  // namespace zarn
