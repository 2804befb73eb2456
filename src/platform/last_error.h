#pragma once

namespace zarn::platform {

// The calling thread's last system error, kept by every platform call that fails.
// Thread-safe: each thread has its own value.
int LastError();
void SetLastError(int code);
// Keeps the current errno as the last error; returns false so failing calls can
// `return RecordErrno();`.
bool RecordErrno();

}  // namespace zarn::platform
