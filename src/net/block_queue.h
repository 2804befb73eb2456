#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace zarn {

// A first-in first-out queue of byte blocks between one producing and one
// consuming thread. Thread-safe; the lock is held only for the list operations.
class BlockQueue {
  public:
    // Appends a copy of `length` bytes and wakes the consumer. False when the
    // copy cannot be allocated (the block is lost).
    bool Put(const char* data, size_t length);
    // Moves the oldest block into `block`; false (and `block` empty) when the
    // queue is empty. Never waits.
    bool Take(std::vector<char>& block);
    // Hands a taken block's memory back for a later Put, so a long transfer
    // does not allocate (and fault in) fresh memory for every block.
    void Recycle(std::vector<char>&& block);

    // Consumer side: returns at once while a block is queued, otherwise waits
    // for a Put or a Wake, at most `timeoutMs`.
    void Wait(uint64_t timeoutMs);
    // Ends the consumer's current or next Wait early.
    void Wake();

    // Producer side: returns at once while fewer than `limit` bytes are queued,
    // otherwise waits for a Take or a Wake, at most `timeoutMs`. True when
    // there is room now.
    bool WaitForRoom(size_t limit, uint64_t timeoutMs);

    size_t Count() const;

  private:
    static constexpr size_t kMostSpares = 4;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> blocks_;
    std::vector<std::vector<char>> spares_;
    size_t bytes_ = 0;
    bool woken_ = false;
};

}  // namespace zarn
