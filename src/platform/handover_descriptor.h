#pragma once

namespace zarn::platform {

// The descriptor an old launcher hands down to its successor so that the new one
// can wait for it to end. Thread-safe.

// A pidfd of the calling process that children inherit (no close-on-exec);
// -1 on failure with the last error kept.
int OpenOwnProcessDescriptor();

// Waits without limit until the process behind `descriptor` has ended, then
// closes it. Returns at once when `descriptor` is not a process descriptor.
void WaitForProcessEnd(int descriptor);

}  // namespace zarn::platform
