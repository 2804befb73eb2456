/*
 * Hands byte blocks from a producer to a consumer through one mutex-guarded deque and one
 * condition variable that both sides wait on. Put copies bytes into a recycled spare buffer when
 * one is available, Take moves the oldest block out, and Recycle returns its buffer for reuse.
 * Wake sets woken_ so that a pending Wait or WaitForRoom ends, and both clear the flag when they
 * return.
 */
#include "net/block_queue.h"

#include <chrono>
#include <new>
#include <utility>

namespace zarn {

bool BlockQueue::Put(const char* data, size_t length) {
    std::vector<char> block;
    {
        std::lock_guard lock(mutex_);
        if (!spares_.empty()) {
            block = std::move(spares_.back());
            spares_.pop_back();
        }
    }
    try {
        // The copy runs outside the lock, so a large block does not stall the other thread, and
        // assign reuses a spare's capacity when it is large enough.
        block.assign(data, data + length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        bytes_ += block.size();
        blocks_.push_back(std::move(block));
    }
    changed_.notify_all();
    return true;
}

bool BlockQueue::Take(std::vector<char>& block) {
    block.clear();
    {
        std::lock_guard lock(mutex_);
        if (blocks_.empty()) return false;
        block = std::move(blocks_.front());
        blocks_.pop_front();
        bytes_ -= block.size();
    }
    changed_.notify_all();
    return true;
}

void BlockQueue::Recycle(std::vector<char>&& block) {
    std::lock_guard lock(mutex_);
    // At most four spare buffers are kept. Others are freed when the moved-from argument dies.
    if (spares_.size() < kMostSpares) spares_.push_back(std::move(block));
}

void BlockQueue::Wait(uint64_t timeoutMs) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [this] { return !blocks_.empty() || woken_; });
    // Clearing the flag makes one Wake end only one wait.
    woken_ = false;
}

void BlockQueue::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    changed_.notify_all();
}

bool BlockQueue::WaitForRoom(size_t limit, uint64_t timeoutMs) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [&] { return bytes_ < limit || woken_; });
    woken_ = false;
    return bytes_ < limit;
}

size_t BlockQueue::Count() const {
    std::lock_guard lock(mutex_);
    return blocks_.size();
}

}  // namespace zarn
