/*
 * These tests cover the process-handover helpers and mapped file views. WaitForProcessEnd must
 * block on a pidfd until its process ends and then close it, while other numbers must return at
 * once and stay open. The own-process descriptor must be inheritable. MappedView must map ranges
 * starting at unaligned offsets and refuse any range that reaches past the end of the file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/handover_descriptor.h"
#include "platform/mapped_view.h"
#include "temp_dir.h"

namespace zarn::platform {
namespace {

TEST(HandoverDescriptor, WaitEndsWhenTheProcessHasEnded) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        char go;
        (void)read(pipeFds[0], &go, 1);  // live until the parent lets go
        _exit(0);
    }
    // pidfd_open is called through syscall. The child cannot exit before the parent writes to the
    // pipe, so a WNOHANG result of 0 shows it is still alive.
    const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0);  // still running
    (void)write(pipeFds[1], "x", 1);
    WaitForProcessEnd(descriptor);
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), child);  // it had ended
    EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);           // and the descriptor is closed
    close(pipeFds[0]);
    close(pipeFds[1]);
}

TEST(HandoverDescriptor, OwnDescriptorIsInherited) {
    const int descriptor = OpenOwnProcessDescriptor();
    ASSERT_GE(descriptor, 0);
    // Without FD_CLOEXEC the descriptor survives an exec into another program.
    EXPECT_EQ(fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0);
    close(descriptor);
}

// Numbers that are not process descriptors (the terminal, a plain file, nothing)
// must not block.
TEST(HandoverDescriptor, NonProcessDescriptorsReturnAtOnce) {
    test::TempDir dir;
    test::WriteFile(dir / "f", "x");
    const int plain = open((dir / "f").c_str(), O_RDONLY);
    // The four numbers are an invalid one, standard input, a regular file and one that is not
    // open.
    for (const int descriptor : {-1, 0, plain, 9999}) WaitForProcessEnd(descriptor);
    EXPECT_NE(fcntl(plain, F_GETFD), -1);  // not ours to close
    close(plain);
}

TEST(MappedView, MapsUnalignedRangesAndNeverPastTheEnd) {
    test::TempDir dir;
    std::string contents(3 * AllocationGranularity() + 10, '\0');
    // Truncating i * 7 to char gives bytes that vary with position, so a view taken at the wrong
    // offset shows up as a mismatch.
    for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 7);
    test::WriteFile(dir / "f", contents);
    const File file = File::Open(dir / "f", File::Mode::kRead);
    // The offset lies 3 bytes past a granularity boundary, yet the view must begin at exactly that
    // byte.
    const uint64_t offset = AllocationGranularity() + 3;
    const MappedView view = MappedView::Map(file, offset, 100);
    ASSERT_TRUE(view.IsMapped());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.Data()), view.Size()),
              contents.substr(offset, 100));
    // The last 10 bytes can be mapped, but 11 bytes reach one byte past the end. An offset past
    // the size fails, and so does UINT64_MAX, where offset plus 2 would wrap to 1 if added
    // unchecked.
    EXPECT_TRUE(MappedView::Map(file, contents.size() - 10, 10).IsMapped());
    EXPECT_FALSE(MappedView::Map(file, contents.size() - 10, 11).IsMapped());
    EXPECT_FALSE(MappedView::Map(file, contents.size() + 1, 1).IsMapped());
    EXPECT_FALSE(MappedView::Map(file, UINT64_MAX, 2).IsMapped());
}

}  // namespace
}  // namespace zarn::platform
