// Adds small items to an archive of 50,000 entries, once crash-safe (the default), once
// in place without syncs and once crash-safe in one group of changes, and prints items per second
// and bytes written per item (from /proc/self/io), so the write amplification of rewriting the
// whole table on every commit and what crash safety adds can be read off.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cpk/cpk_archive.h"
#include "cpk/cpk_block.h"
#include "cpk/cpk_path_key.h"
#include "platform/file_contents.h"

namespace {

// Reads the Linux per-process I/O counters as name/value pairs and returns wchar, the bytes this
// process has passed to write-like system calls whether or not they reached the disk; it returns 0
// when the file cannot be read or has no such field.
uint64_t BytesWrittenSoFar() {
    std::ifstream io("/proc/self/io");
    std::string name;
    uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "wchar:") return value;
    }
    return 0;
}

// An archive of `count` stored files of 100 bytes at the root, written in one pass.
std::string BaseArchive(int count) {
    struct Item {
        zarn::CpkEntry entry;
        std::string block;
    };
    std::vector<Item> items;
    // Blocks are laid out back to back from the end of the header, so each entry's offset is the
    // running sum of the sizes of the blocks created before it.
    uint32_t offset = zarn::CpkHeader::kSize;
    for (int i = 0; i < count; ++i) {
        const std::string name = "base" + std::to_string(i);
        zarn::CpkBlock block = zarn::CpkBlock::ForContent(name, std::string(100, 'b'),
                                                          zarn::CpkBlock::Storage::kStore);
        block.entry.key = zarn::CpkPathKey(name);
        block.entry.offset = offset;
        offset += static_cast<uint32_t>(block.bytes.size());
        items.push_back({block.entry, std::move(block.bytes)});
    }
    zarn::CpkHeader header = zarn::CpkHeader::Empty();
    // Capacity is the next multiple of 5,000 strictly above count: 50,000 gives (10 + 1) * 5000 =
    // 55,000 slots, leaving 5,000 free.
    header.capacity = (static_cast<uint32_t>(count) / 5000 + 1) * 5000;
    header.tableOffset = offset;
    // The table follows the last block and holds capacity slots of 28 bytes each, e.g. 55,000 * 28
    // = 1,540,000 bytes; the zero-filled string leaves unused slots zero.
    header.endOffset = offset + header.capacity * 28;
    header.liveCount = header.entryCount = static_cast<uint32_t>(count);
    std::string bytes(header.endOffset, '\0');
    header.Encode(reinterpret_cast<unsigned char*>(bytes.data()));
    // Sorting happens after offsets are assigned, so blocks keep their creation-order positions
    // while table slot i gets the i-th entry in key order.
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.entry.key < b.entry.key; });
    for (size_t i = 0; i < items.size(); ++i) {
        std::copy(items[i].block.begin(), items[i].block.end(),
                  bytes.begin() + items[i].entry.offset);
        items[i].entry.Encode(reinterpret_cast<unsigned char*>(bytes.data()) + offset + i * 28);
    }
    return bytes;
}

void Run(const std::string& path, const std::string& base, int adds,
         zarn::CpkCommitWriter::Mode mode, bool grouped, const char* label) {
    // Each mode starts from the same base archive on disk, so one run's adds do not carry over
    // into the next.
    zarn::platform::WriteFileAtomically(path, base);
    zarn::CpkArchive archive;
    archive.SetCommitMode(mode);
    if (!archive.Open(path)) std::exit(1);
    // Taken after Open, so writing the base archive and opening it stay out of the per-item
    // figure.
    const uint64_t writtenBefore = BytesWrittenSoFar();
    const auto start = std::chrono::steady_clock::now();
    if (grouped && !archive.BeginGroup()) std::exit(1);
    for (int i = 0; i < adds; ++i) {
        const std::string name = "new" + std::to_string(i);
        // Contents vary from 200 to 499 bytes (200 + i % 300) and in fill letter, e.g. i = 301
        // gives 201 bytes of 'p'.
        const std::string content(200 + i % 300, static_cast<char>('a' + i % 26));
        if (!zarn::AddBlock(
                archive, "added\\" + name,
                zarn::CpkBlock::ForContent(name, content, zarn::CpkBlock::Storage::kStore))) {
            std::exit(1);
        }
    }
    // The commit of the whole group falls inside the timed and counted span.
    if (grouped && !archive.CommitGroup()) std::exit(1);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const double perItem = static_cast<double>(BytesWrittenSoFar() - writtenBefore) / adds;
    // Capacity is read after the adds, so it shows the table size the adds left behind.
    std::printf(
        "%-24s %6d adds in %7.2f s: %8.1f items/s, %9.0f bytes written per item "
        "(table %u entries, %u bytes)\n",
        label, adds, took.count(), adds / took.count(), perItem, archive.Header().capacity,
        archive.Header().capacity * 28);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: archive_add_bench DIRECTORY [ADDS] [ENTRIES]\n");
        return 1;
    }
    const std::string path = std::string(argv[1]) + "/bench.cpk";
    // std::stoi throws on a non-numeric argument, which ends the program.
    const int adds = argc > 2 ? std::stoi(argv[2]) : 10000;
    const int entries = argc > 3 ? std::stoi(argv[3]) : 50000;
    const std::string base = BaseArchive(entries);
    std::printf("base archive: %d entries, %zu bytes\n", entries, base.size());
    using Mode = zarn::CpkCommitWriter::Mode;
    Run(path, base, adds, Mode::kInPlace, false, "in place, no syncs:");
    Run(path, base, adds, Mode::kCrashSafe, false, "crash-safe (default):");
    Run(path, base, adds, Mode::kCrashSafe, true, "crash-safe, one group:");
    std::remove(path.c_str());
    return 0;
}
