// Digests FILE with Md5File and prints "seconds hex" for bench/cpk/run to compare
// with md5sum on the same file.
#include <chrono>
#include <cstdio>

#include "util/md5.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: md5_file_bench FILE\n");
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    zarn::Md5Digest digest;
    if (!zarn::Md5File(argv[1], digest)) return 1;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f %s\n", took.count(), zarn::Md5Hex(digest).c_str());
    return 0;
}
