/*
 * Keeps one error code per thread in a thread_local, so threads never see each other's failures.
 */
#include "platform/last_error.h"

#include <cerrno>

namespace zarn::platform {
namespace {
thread_local int lastError = 0;
}

int LastError() {
    return lastError;
}

void SetLastError(int code) {
    lastError = code;
}

bool RecordErrno() {
    lastError = errno;
    return false;
}

}  // namespace zarn::platform
