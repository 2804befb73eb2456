// libFuzzer target: arbitrary bytes opened as an archive, read in every way a reader
// can, then changed in place. Any crash, hang, leak or read outside the file is a
// finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "cpk/cpk_archive.h"
#include "cpk/cpk_block.h"
#include "cpk/cpk_verifier.h"
#include "platform/file.h"
#include "platform/prompter.h"

namespace {

// Reports are expected here; go on as a person answering Yes would.
class SilentPrompter : public zarn::platform::Prompter {
  public:
    // Boxes with Yes and No get Yes; every other button set gets Cancel.
    zarn::platform::Answer Ask(const std::string&, const std::string&,
                               zarn::platform::Buttons buttons, zarn::platform::Icon) override {
        return buttons == zarn::platform::Buttons::kYesNo ? zarn::platform::Answer::kYes
                                                          : zarn::platform::Answer::kCancel;
    }
};

// Touches every read path for each slot: the verifier over the whole archive, the slot's full
// path, its file and directory listings, and the item opened both decoded and raw.
void ReadEverything(zarn::CpkArchive& archive) {
    zarn::CpkVerifier(archive).Run();
    for (int slot = 0; slot < archive.EntryCount(); ++slot) {
        const zarn::CpkEntry entry = archive.Entry(slot);
        std::string path;
        archive.FullPath(entry.key, path);
        archive.ListFiles(entry.key);
        archive.ListDirs(entry.key);
        for (const bool raw : {false, true}) {
            // An item that cannot be opened is skipped, in either mode.
            const auto item = archive.OpenItem(slot, 0, raw);
            if (!item) continue;
            unsigned sum = 0;
            // Every byte the item reports available is read; a compressed item opened decoded also
            // has its Size bytes of Buffer read.
            for (uint32_t i = 0; i < item->Available(); ++i) sum += item->Data()[i];
            if (item->Compressed() && !raw) {
                for (uint32_t i = 0; i < item->Size(); ++i) sum += item->Buffer()[i];
            }
            // The volatile store keeps the compiler from dropping the summing loops, so the reads
            // really happen.
            volatile unsigned keep = sum;
            (void)keep;
        }
    }
}

void ChangeSomething(zarn::CpkArchive& archive) {
    archive.AddDirectoryChain("fuzz\\dir");
    zarn::AddBlock(archive, "fuzz\\item",
                   zarn::CpkBlock::ForContent("item", "content", zarn::CpkBlock::Storage::kStore));
    // Deletes the first live entry only, then reads everything again over the changed table.
    for (int slot = 0; slot < archive.EntryCount(); ++slot) {
        if (archive.Entry(slot).IsLive()) {
            archive.DeleteKey(archive.Entry(slot).key);
            break;
        }
    }
    ReadEverything(archive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Lives for the whole fuzzing process and is installed before each input, so boxes raised by
    // the archive code are answered without a person.
    static SilentPrompter prompter;
    zarn::platform::SetActivePrompter(&prompter);
    // Built once per process; the process id keeps parallel fuzzing jobs from sharing one file.
    static const std::string path = "/tmp/cpk-fuzz-" + std::to_string(::getpid()) + ".cpk";
    {
        // The handle closes at the end of this block, before the archive opens the same path; an
        // input that cannot be written is skipped.
        const auto file = zarn::platform::File::Open(path, zarn::platform::File::Mode::kCreate);
        if (!file.IsOpen() || !file.WriteFullyAt(data, size, 0)) return 0;
    }
    zarn::CpkArchive archive;
    if (archive.Open(path, zarn::CpkArchive::Access::kReadOnly)) ReadEverything(archive);
    archive.SetCommitMode(zarn::CpkCommitWriter::Mode::kInPlace);  // no syncs while fuzzing
    // Reuses the same archive object, now with the commit mode set above.
    if (archive.Open(path)) ChangeSomething(archive);
    // Closed before the file is removed.
    archive.Close();
    ::unlink(path.c_str());
    return 0;
}
