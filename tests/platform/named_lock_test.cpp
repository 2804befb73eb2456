/*
 * These tests check a named lock across processes. A forked child probes the name while the parent
 * holds the lock, after the parent releases it, and after a holder exits without releasing. The
 * lock file path is checked against XDG_RUNTIME_DIR and against its /tmp fallback, which carries
 * the user id.
 */
#include "platform/named_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace zarn::platform {
namespace {

std::string UniqueName() {
    // The process id keeps concurrent test runs from sharing a lock name.
    return "zarn_test_lock_" + std::to_string(getpid());
}

// Runs `probe` in a child process and returns its exit code.
template <typename Probe>
int InChild(Probe probe) {
    const pid_t child = fork();
    // The child turns the probe's bool into exit code 1 or 0. It uses _exit so that static
    // destructors and gtest's state in the forked copy do not run.
    if (child == 0) _exit(probe() ? 1 : 0);
    int status = 0;
    waitpid(child, &status, 0);
    return WEXITSTATUS(status);
}

TEST(NamedLock, OtherProcessesSeeItHeldUntilReleased) {
    const std::string name = UniqueName();
    NamedLock lock(name);
    ASSERT_TRUE(lock.TryAcquire());
    EXPECT_EQ(InChild([&] { return NamedLock(name).TryAcquire(); }), 0);
    EXPECT_EQ(InChild([&] { return NamedLock::HeldElsewhere(name); }), 1);
    lock.Release();
    EXPECT_EQ(InChild([&] { return NamedLock(name).TryAcquire(); }), 1);
}

TEST(NamedLock, EndsWithItsHolder) {
    const std::string name = UniqueName();
    EXPECT_EQ(InChild([&] {
                  NamedLock held(name);
                  return held.TryAcquire();  // the child ends still holding it
              }),
              1);
    // A lock whose holder exited without calling Release counts as free.
    EXPECT_FALSE(NamedLock::HeldElsewhere(name));
}

TEST(NamedLock, PathFollowsTheRuntimeDirectory) {
    const char* saved = getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved != nullptr ? saved : "";
    setenv("XDG_RUNTIME_DIR", "/run/user/77", 1);
    EXPECT_EQ(NamedLock::PathFor("zarn_launcher"), "/run/user/77/zarn_launcher.lock");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(NamedLock::PathFor("zarn_launcher"),
              "/tmp/zarn_launcher-" + std::to_string(getuid()) + ".lock");
    // The earlier value is restored only if one existed; if the variable was unset before, it
    // stays unset.
    if (saved != nullptr) setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
}

}  // namespace
}  // namespace zarn::platform
