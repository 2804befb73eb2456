// Writes small valid archives into a directory as the fuzzer's starting corpus: the
// table is cut down to a few slots so that mutations reach the entries quickly.
#include <cstdio>
#include <string>

#include "cpk/cpk_archive.h"
#include "cpk/cpk_block.h"
#include "platform/file_contents.h"

namespace {

// Builds a full archive in path + ".full", then cuts its table and writes the result atomically to
// path. For files = 3, items go to a\b0\f0, a\b1\f1 and a\b0\f2 with 200, 250 and 300 bytes of
// 'a', 'b' and 'c'.
bool WriteSeed(const std::string& path, bool compressed, int files) {
    const std::string scratch = path + ".full";
    {
        zarn::CpkArchive archive;
        archive.SetCommitMode(zarn::CpkCommitWriter::Mode::kInPlace);
        if (!archive.Create(scratch)) return false;
        const auto storage =
            compressed ? zarn::CpkBlock::Storage::kLzo : zarn::CpkBlock::Storage::kStore;
        for (int i = 0; i < files; ++i) {
            const std::string name = "f" + std::to_string(i);
            zarn::AddBlock(
                archive, "a\\b" + std::to_string(i % 2) + "\\" + name,
                zarn::CpkBlock::ForContent(name, std::string(200 + i * 50, 'a' + i), storage));
        }
        archive.AddDirectory("empty", 0);
        // Deleting slot 0's key leaves a freed entry in the seed beside the live ones.
        archive.DeleteKey(archive.Entry(0).key);
    }
    std::string bytes;
    if (!zarn::platform::ReadFileContents(scratch, bytes)) return false;
    std::remove(scratch.c_str());
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    zarn::CpkHeader header = zarn::CpkHeader::Decode(data);
    // Capacity becomes two slots more than the entry count, endOffset is recomputed from it, and
    // the resize cuts off every byte past it.
    header.capacity = header.entryCount + 2;
    header.endOffset = header.tableOffset + header.capacity * 28;
    header.Encode(data);
    bytes.resize(header.endOffset);
    return zarn::platform::WriteFileAtomically(path, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cpk_fuzz_seeds DIRECTORY\n");
        return 1;
    }
    const std::string directory = argv[1];
    // && stops at the first failure, so lzo.cpk is not written when stored.cpk fails.
    const bool ok = WriteSeed(directory + "/stored.cpk", false, 3) &&
                    WriteSeed(directory + "/lzo.cpk", true, 4);
    return ok ? 0 : 1;
}
