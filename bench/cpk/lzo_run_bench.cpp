// LzoRun against a direct lzo1x_decompress_safe call on the same 64 MiB of game-like
// data (text and repeated binary records), best of several rounds each.
#include <lzo/lzo1x.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "util/lzo_run.h"

namespace {

std::vector<unsigned char> Sample(size_t size) {
    std::vector<unsigned char> data(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245 + 12345;
        // Even 4,096-byte stretches repeat the 20-character phrase and odd ones hold random values
        // 0 to 15, e.g. index 5,000 lies in stretch 1 and gets a random nibble, so LZO can shrink
        // the data only in part.
        data[i] = (i / 4096) % 2 == 0 ? static_cast<unsigned char>("texture vertex mesh "[i % 20])
                                      : static_cast<unsigned char>((state >> 24) & 0x0F);
    }
    return data;
}

template <typename Run>
double Best(Run run) {
    // Keeps the fastest of seven rounds, so one-off slowdowns do not count.
    double best = 1e9;
    for (int round = 0; round < 7; ++round) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

int main() {
    const std::vector<unsigned char> data = Sample(64 << 20);
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    // Room for the worst-case growth LZO1X-1 allows on incompressible input.
    std::vector<unsigned char> packed(data.size() + data.size() / 16 + 67);
    lzo_uint packedLength = packed.size();
    lzo1x_1_compress(data.data(), data.size(), packed.data(), &packedLength, work.data());
    std::vector<unsigned char> output(data.size());

    const double direct = Best([&] {
        lzo_uint length = output.size();
        // LZO1X decompression needs no work memory, hence the null pointer.
        lzo1x_decompress_safe(packed.data(), packedLength, output.data(), &length, nullptr);
    });
    const double viaRun = Best([&] {
        zarn::LzoRequest request{2,
                                 0,
                                 packed.data(),
                                 output.data(),
                                 static_cast<uint32_t>(packedLength),
                                 static_cast<uint32_t>(output.size()),
                                 0};
        zarn::LzoRun(request);
        if (request.ok != 1) std::abort();
    });
    // Both timings write the same buffer and LzoRun ran last, so this checks LzoRun's output
    // against the source.
    const bool same = std::equal(output.begin(), output.end(), data.begin());
    const double mib = static_cast<double>(data.size()) / (1 << 20);
    // A time ratio above 1 means LzoRun took longer than the direct call.
    std::printf(
        "LZO1X decompression of %.0f MiB (packed %.1f MiB): direct %.1f MiB/s, "
        "LzoRun %.1f MiB/s, LzoRun/direct time ratio %.3f%s\n",
        mib, static_cast<double>(packedLength) / (1 << 20), mib / direct, mib / viaRun,
        viaRun / direct, same ? "" : " (OUTPUT MISMATCH)");
    return same ? 0 : 1;
}
