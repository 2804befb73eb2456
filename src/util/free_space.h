#pragma once

#include <cstdint>
#include <functional>

namespace zarn {

// Bytes available to this user on the volume of the working directory; 0 when the
// volume cannot be asked. Thread-safe.
uint64_t QueryFreeSpace();

// Where WaitForFreeSpace learns the free space; QueryFreeSpace unless the caller
// measures some other volume.
using FreeSpaceProbe = std::function<uint64_t()>;

// True at once when `needed` bytes are free. Otherwise asks Retry/Cancel through the
// active prompter, with fixed texts, until Retry finds enough room (true) or the person
// cancels (false). Blocks the calling thread while it asks.
bool WaitForFreeSpace(uint32_t needed, const FreeSpaceProbe& freeSpace = QueryFreeSpace);

}  // namespace zarn
