#pragma once

#include <cstdint>

namespace zarn::platform {

// Milliseconds of a monotonic clock; only differences mean anything. Thread-safe.
uint64_t NowMs();
void SleepMs(uint64_t milliseconds);

}  // namespace zarn::platform
