#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/report_window.h"
#include "cpk/cpk_archive.h"
#include "platform/file.h"

namespace zarn {

// Installs one patch archive into the installation (the working directory). The
// patch's tree mirrors the installation: a directory whose name ends in ".cpk" is a
// game archive that everything below it is merged into, stored bytes and trailer
// unchanged (created when missing); other directories are directories on disk; other
// files are written out decompressed, replacing what is there. Paths that would
// leave the installation are refused with a report and skipped. Progress goes to
// `window` as WM_PROGRESS_POS percentages of the patch's entries; reports and boxes
// go through the active Prompter. `stopRequested` is read between items.
// One application per patch, on one thread.
class PatchApplication {
  public:
    // `window` may be null; `windowPauseMs` is the pause between the 8 MiB windows
    // of a large merged item, so the rest of the program stays responsive.
    PatchApplication(ReportWindow* window, const std::atomic<int>& stopRequested,
                     uint64_t windowPauseMs);

    // True when the whole patch was visited; false when it could not be opened, a
    // write into an archive failed, the person chose Abort or Cancel, or a stop came.
    // What was written before a failure stays written, except in the game archive
    // being merged into: that one keeps its state from before the patch.
    bool Apply(const std::string& patchPath);

  private:
    bool ApplyDir(uint32_t key);
    // The patch entry's slot, its path in the patch and its place on disk; false
    // after a report when the entry is to be skipped.
    bool Locate(uint32_t key, int& slot, std::string& path, std::string& diskPath);
    bool OpenTargetArchive(const std::string& diskPath);
    bool ExtractFile(uint32_t key);
    bool WriteItem(const platform::File& out, int slot, std::unique_ptr<CpkItem> item);
    bool MergeIntoTarget(uint32_t key);
    bool MergeDir(uint32_t key);
    bool AddSubdirectory(uint32_t key);
    bool MergeFile(uint32_t key);
    bool CopyBlock(int sourceSlot, int targetSlot, std::unique_ptr<CpkItem> item);
    platform::File CreateOutput(const std::string& path);
    bool Stopped() const { return stopRequested_ != 0; }
    void PostProgress();

    ReportWindow* window_;
    const std::atomic<int>& stopRequested_;
    uint64_t windowPauseMs_;
    CpkArchive patch_;
    CpkArchive target_;
    uint64_t counter_ = 0;
    uint64_t itemTotal_ = 0;
};

// Creates every directory of `path` ('/'-separated), shortest first; what exists is
// left alone and failures are not reported: the file creation that follows is.
void MakeDirs(const std::string& path);

}  // namespace zarn
