#pragma once

#include <cstdint>

namespace zarn {

// Every wait of the download engine. The defaults are the product's values;
// tests shorten them. Each is an upper bound for idle time: no wait delays
// data that is already there.
struct NetTimings {
    uint64_t socketWaitMs = 150;       // one wait for a socket to become readable or writable
    uint64_t eventWaitMs = 120;        // one wait on a queue or on the wake signal
    int connectWaits = 64;             // socket waits before a connect gives up
    uint64_t connectPollMs = 10;       // how often the connect wait looks at the cancel flag
    uint64_t headerSilenceMs = 12000;  // longest silence while a response header comes in
    uint64_t bodySilenceMs = 6000;     // longest silence while the body comes in
    uint64_t reportIntervalMs = 50;    // progress reports come at most this often
    uint64_t rateWindowMs = 1000;      // the receive rate counts bytes over this window
    uint64_t retryPauseMs = 1000;      // after a round of the address list that brought no data
};

}  // namespace zarn
