#pragma once

#include <string>

#include "platform/file.h"

namespace zarn::platform {

// A lock shared between processes by name: an exclusive flock on
// "$XDG_RUNTIME_DIR/<name>.lock", or "/tmp/<name>-<uid>.lock" without a runtime
// directory. The system lets go when the holder ends, however it ends.
// One object per thread; not thread-safe.
class NamedLock {
  public:
    explicit NamedLock(std::string name);

    // True when this object now holds the lock (or already did). False when
    // another process holds it, or the lock file cannot be opened.
    bool TryAcquire();
    void Release();
    bool Held() const { return file_.IsOpen(); }

    // True when some other process holds the lock right now.
    static bool HeldElsewhere(const std::string& name);

    static std::string PathFor(const std::string& name);

  private:
    std::string name_;
    File file_;
};

}  // namespace zarn::platform
