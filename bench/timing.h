#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace zarn::bench {

// Seconds one run of `run` takes; `ok` turns false when the run fails.
inline double Seconds(const std::function<bool()>& run, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = run() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace zarn::bench
