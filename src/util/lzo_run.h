#pragma once

#include <cstdint>

namespace zarn {

// One decompression step for an archive item.
struct LzoRequest {
    uint32_t method = 0;     // 1 stored, 2 LZO1X
    uint32_t direction = 0;  // 0 decompress, the only direction there is
    const unsigned char* input = nullptr;
    unsigned char* output = nullptr;
    uint32_t inputLength = 0;
    uint32_t outputLength = 0;  // in: capacity of output; out: bytes produced
    int32_t ok = 0;             // the caller sets 0; 1 after success
};

// Method 1: outputLength = inputLength, nothing moves (the input is used as it is).
// Method 2: LZO1X decompression that never writes past outputLength; an error is
// reported through ReportError with the decompressor's code and leaves ok at 0.
// Other methods leave ok at 0 silently. Thread-safe.
void LzoRun(LzoRequest& request);

}  // namespace zarn
