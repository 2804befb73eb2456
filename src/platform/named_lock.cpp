/*
 * Builds the lock path from the name and holds the lock for as long as a File opened with an
 * exclusive flock stays open; closing it releases the lock.
 */
#include "platform/named_lock.h"

#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace zarn::platform {

NamedLock::NamedLock(std::string name) : name_(std::move(name)) {}

std::string NamedLock::PathFor(const std::string& name) {
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDir != nullptr && *runtimeDir != '\0') {
        return std::string(runtimeDir) + "/" + name + ".lock";
    }
    return "/tmp/" + name + "-" + std::to_string(::getuid()) + ".lock";
}

bool NamedLock::TryAcquire() {
    if (Held()) return true;
    // kOpenOrCreate never truncates, so opening a lock file another process holds leaves its
    // contents as they were.
    file_ = File::Open(PathFor(name_), File::Mode::kOpenOrCreate, File::Sharing::kExclusive);
    return Held();
}

void NamedLock::Release() {
    file_.Close();
}

bool NamedLock::HeldElsewhere(const std::string& name) {
    // Any failure of the probe, an open error included, reads as held; a lock the probe does get
    // is released when it leaves scope.
    NamedLock probe(name);
    return !probe.TryAcquire();
}

}  // namespace zarn::platform
