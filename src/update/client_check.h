#pragma once

namespace zarn {

// A running game holds the lock "zarn_client"; its archives must not be patched
// under it. While another process holds the lock, the "ClientRunning" box asks to
// close the game (Retry tests again). False when the person cancels.
bool WaitUntilClientEnded();

}  // namespace zarn
