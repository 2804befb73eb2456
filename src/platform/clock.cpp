/*
 * Reads the steady clock, which never goes back when the wall clock is changed, and sleeps the
 * calling thread for whole milliseconds.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace zarn::platform {

uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMs(uint64_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace zarn::platform
