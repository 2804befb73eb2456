/*
 * Blocks the two signals, waits for them on a thread of its own, and puts the old signal mask back
 * only after that thread has joined.
 */
#include "console/interrupt_watcher.h"

#include <pthread.h>

#include <ctime>
#include <utility>

#include "platform/program.h"

namespace zarn {
namespace {

constexpr long kPollNanoseconds = 100'000'000;  // how soon the thread notices its own end

}  // namespace

InterruptWatcher::InterruptWatcher(std::function<void()> onInterrupt)
    : onInterrupt_(std::move(onInterrupt)) {
    sigemptyset(&watched_);
    sigaddset(&watched_, SIGINT);
    sigaddset(&watched_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &watched_, &previousMask_);
    // Started after the mask is set, so the new thread inherits the block and the signals stay
    // pending until sigtimedwait takes them.
    thread_ = std::jthread([this](std::stop_token stop) { Watch(stop); });
}

InterruptWatcher::~InterruptWatcher() {
    thread_.request_stop();
    thread_.join();
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void InterruptWatcher::Watch(std::stop_token stop) {
    const timespec poll{0, kPollNanoseconds};
    while (!stop.stop_requested()) {
        // A timeout or an EINTR returns below zero; the loop then checks the stop request again.
        if (sigtimedwait(&watched_, nullptr, &poll) < 0) continue;
        if (interrupted_.exchange(true)) platform::ExitNow(130);
        if (onInterrupt_) onInterrupt_();
    }
}

}  // namespace zarn
