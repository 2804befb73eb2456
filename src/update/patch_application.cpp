/*
 * Walks a patch archive's entry tree from the root key 0 and installs each entry. Plain
 * directories and files go to disk, and the subtree below a directory named "*.cpk" is merged into
 * the matching game archive on disk. Apply keeps patch_ open for the whole walk, while target_ is
 * open only while one game archive's subtree is merged, inside a group that MergeIntoTarget
 * commits. counter_ counts visited entries against itemTotal_, and PostProgress turns the pair
 * into a percentage. A false return unwinds the whole walk; an entry that cannot be located or
 * opened is reported and skipped.
 */
#include "update/patch_application.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <thread>

#include "cpk/cpk_archive_path.h"
#include "platform/clock.h"
#include "platform/last_error.h"
#include "platform/prompter.h"
#include "update/install_path.h"
#include "update/table_string.h"
#include "util/file_exists.h"
#include "util/report_error.h"
#include "util/write_with_retry.h"

namespace zarn {
namespace {

// Reports of the patch's own shape carry no system error.
void ReportPatchProblem(const char* key) {
    platform::SetLastError(0);
    ReportError(TableText(key));
}

// The refused patch path goes on a second line under the CreateFileFailed text, with the system
// error cleared as for patch problems.
void ReportRefusedPath(const std::string& path) {
    platform::SetLastError(0);
    ReportError("%s\r\n%s", TableString("CreateFileFailed"), path);
}

bool IsArchiveDirectory(std::string_view path) {
    if (path.size() < 4) return false;
    std::string suffix(path.substr(path.size() - 4));
    // Only ASCII capitals are shifted, so the test does not depend on the locale: "data/Sound.CPK"
    // yields ".cpk" and matches.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
    return suffix == ".cpk";
}

std::string ParentOf(const std::string& path) {
    const size_t cut = path.rfind('/');
    // "a/b/c.txt" gives "a/b". A name without '/', or one whose only '/' leads, such as "/c",
    // gives an empty string, on which MakeDirs does nothing.
    return cut == std::string::npos || cut == 0 ? std::string() : path.substr(0, cut);
}

}  // namespace

void MakeDirs(const std::string& path) {
    // The search starts at index 1 so the leading '/' of an absolute path does not produce an
    // mkdir of an empty string. For "a/b/c" this loop creates "a" and "a/b", and the call below
    // creates "a/b/c".
    for (size_t cut = path.find('/', 1); cut != std::string::npos; cut = path.find('/', cut + 1)) {
        ::mkdir(path.substr(0, cut).c_str(), 0755);
    }
    if (!path.empty()) ::mkdir(path.c_str(), 0755);
}

PatchApplication::PatchApplication(ReportWindow* window, const std::atomic<int>& stopRequested,
                                   uint64_t windowPauseMs)
    : window_(window), stopRequested_(stopRequested), windowPauseMs_(windowPauseMs) {}

bool PatchApplication::Apply(const std::string& patchPath) {
    if (!patch_.Open(patchPath, CpkArchive::Access::kReadOnly)) return false;
    // The live entry count is the denominator of every percentage; counter_ grows by one for each
    // directory or file visited below the root.
    itemTotal_ = patch_.Header().liveCount;
    const bool applied = ApplyDir(0);
    target_.Close();
    patch_.Close();
    return applied;
}

void PatchApplication::PostProgress() {
    if (window_ == nullptr) return;
    // An empty patch reports 100 instead of dividing by zero; with 30 of 120 entries visited it
    // posts 25.
    const uint64_t percent = itemTotal_ == 0 ? 100 : counter_ * 100 / itemTotal_;
    window_->Post({WM_PROGRESS_POS, {}, static_cast<int64_t>(percent)});
}

// Subdirectories come before the files of a directory.
bool PatchApplication::ApplyDir(uint32_t key) {
    if (key != 0) {
        int slot = -1;
        std::string path, diskPath;
        if (!Locate(key, slot, path, diskPath)) return true;  // with everything below it
        // Counted before the archive check, so a game archive's own directory entry advances
        // progress too.
        ++counter_;
        if (IsArchiveDirectory(path)) {
            // Returning true skips only this archive's subtree; its siblings continue.
            if (!OpenTargetArchive(diskPath)) return true;
            const bool merged = MergeIntoTarget(key);
            target_.Close();
            return merged;
        }
        MakeDirs(diskPath);
    }
    const std::vector<uint32_t> dirs = patch_.ListDirs(key);
    const std::vector<uint32_t> files = patch_.ListFiles(key);
    if (!dirs.empty() && Stopped()) return false;
    for (const uint32_t dir : dirs) {
        // A false from a subtree, whether a stop, Abort or a failed write, ends the whole walk.
        if (!ApplyDir(dir)) return false;
    }
    for (const uint32_t file : files) {
        // ExtractFile returns false only for Abort or a failed write, so skipped files do not end
        // the loop.
        if (Stopped() || !ExtractFile(file)) return false;
    }
    return true;
}

// A missing game archive is created, with its directories; one that cannot be
// created or opened is skipped after a report.
bool PatchApplication::OpenTargetArchive(const std::string& diskPath) {
    if (FileExists(diskPath)) return target_.Open(diskPath);
    MakeDirs(ParentOf(diskPath));
    if (target_.Create(diskPath)) return true;
    ReportError(TableText("CreateCPKFailed"));
    return false;
}

bool PatchApplication::Locate(uint32_t key, int& slot, std::string& path, std::string& diskPath) {
    slot = patch_.Find(key);
    if (slot < 0) {
        ReportPatchProblem("ItemNotExistInCPK");
        return false;
    }
    if (!patch_.FullPath(key, path)) {
        ReportPatchProblem("FailInOpenCPKItem");
        return false;
    }
    // Each false from Locate has already been reported, and callers treat it as a skip.
    if (!InstallPathFor(path, diskPath)) {
        ReportRefusedPath(path);
        return false;
    }
    return true;
}

bool PatchApplication::ExtractFile(uint32_t key) {
    // Counted before any skip, so a skipped file still shows in the next progress report.
    ++counter_;
    int slot = -1;
    std::string path, diskPath;
    if (!Locate(key, slot, path, diskPath)) return true;
    std::unique_ptr<CpkItem> item = patch_.OpenItem(slot, 0, false);
    if (!item) {
        ReportPatchProblem("FailInOpenCPKItem");
        return true;
    }
    platform::File out;
    // Retry, or any answer other than Abort or Ignore, loops back to another creation attempt.
    while (!(out = CreateOutput(diskPath)).IsOpen()) {
        const platform::Answer answer = platform::ActivePrompter().Ask(
            diskPath, TableString("CreateFileFailed"), platform::Buttons::kAbortRetryIgnore,
            platform::Icon::kError);
        // Abort ends the whole application and leaves what was already written.
        if (answer == platform::Answer::kAbort) return false;
        if (answer == platform::Answer::kIgnore) return true;
    }
    // The item is moved in because WriteItem replaces it with later windows of the same entry.
    if (!WriteItem(out, slot, std::move(item))) return false;
    PostProgress();
    return true;
}

// A large stored item goes through in 8 MiB windows; anything else is written from
// one buffer: the mapped bytes, or the decompressed content.
bool PatchApplication::WriteItem(const platform::File& out, int slot,
                                 std::unique_ptr<CpkItem> item) {
    const uint32_t size = item->Size();
    FileWriter writer(out);
    if (item->Compressed() || item->Available() >= size) {
        return WriteWithRetry(writer, item->Buffer(), size, 0);
    }
    // With an 8 MiB window and a full window available on each open, a 20 MiB stored item goes out
    // as 8, 8 and 4 MiB, reopening the item at offsets 8 and 16 MiB.
    for (uint32_t written = 0; written < size;) {
        const uint32_t count =
            std::min({size - written, item->Available(), CpkArchive::kLargeWindow});
        // A zero-byte window would never advance written, so it is treated as a failure.
        if (count == 0) return false;
        writer.Seek(written);
        if (!WriteWithRetry(writer, item->Buffer(), count, written)) return false;
        written += count;
        if (written < size && !(item = patch_.OpenItem(slot, written, false))) return false;
    }
    return true;
}

// Whatever stands at the path is removed first, keeping its permission bits for the
// new file (a replaced program stays executable).
platform::File PatchApplication::CreateOutput(const std::string& path) {
    mode_t mode = 0644;
    struct stat info {};
    // lstat examines a symbolic link itself, so the unlink below removes the link and not its
    // target.
    if (::lstat(path.c_str(), &info) == 0) {
        // The rwx bits are kept and owner write is added, so 0555 becomes 0755; anything other
        // than a regular file leaves 0644.
        if (S_ISREG(info.st_mode)) mode = (info.st_mode & 0777) | S_IWUSR;
        // A failed unlink, as on a directory, returns a closed File, which ExtractFile answers
        // with the Abort/Retry/Ignore box.
        if (::unlink(path.c_str()) != 0) {
            platform::RecordErrno();
            ReportError(TableText("DeleteFileFailed"), path);
            return {};
        }
    }
    MakeDirs(ParentOf(path));
    platform::File out = platform::File::Open(path, platform::File::Mode::kOpenOrCreate,
                                              platform::File::Sharing::kExclusive);
    if (out.IsOpen()) ::fchmod(out.Fd(), mode);
    return out;
}

// Everything merged into one game archive shares one commit. A stop commits the items
// finished so far, as a stop keeps the loose files already written; a failed write
// leaves the archive as it was before the patch.
bool PatchApplication::MergeIntoTarget(uint32_t key) {
    target_.BeginGroup();
    const bool merged = MergeDir(key);
    // A successful commit returns the merge's own result. A failed commit is reported only when
    // the merge itself succeeded, so a stop or an already reported write failure is not reported
    // twice.
    if (target_.CommitGroup() || !merged) return merged;
    ReportError(TableText("FailInWriteToCPK"));
    return false;
}

// Files come before the subdirectories of a directory inside an archive.
bool PatchApplication::MergeDir(uint32_t key) {
    for (const uint32_t file : patch_.ListFiles(key)) {
        if (Stopped()) return false;
        // Yielding between files lets other threads run during a long merge.
        std::this_thread::yield();
        ++counter_;
        if (!MergeFile(file)) return false;
    }
    for (const uint32_t dir : patch_.ListDirs(key)) {
        if (Stopped()) return false;
        ++counter_;
        // A subdirectory that cannot be read is skipped with its subtree; only a false MergeDir
        // ends the merge.
        if (AddSubdirectory(dir) && !MergeDir(dir)) return false;
    }
    return true;
}

// Creates the directory inside the game archive; false when the patch's entry
// cannot be read, so its subtree is skipped.
bool PatchApplication::AddSubdirectory(uint32_t key) {
    std::string path, archivePart, innerPart;
    if (patch_.Find(key) < 0) {
        ReportPatchProblem("ItemNotExistInCPK");
        return false;
    }
    if (!patch_.FullPath(key, path)) {
        ReportPatchProblem("FailInOpenCPKItem");
        return false;
    }
    // Only the part inside the archive is created. An unsplittable path is reported, yet returning
    // true still lets its subtree be merged.
    if (SplitArchivePath(path, archivePart, innerPart)) {
        target_.AddDirectoryChain(innerPart);
    } else {
        ReportPatchProblem("FailInCheckCPKFile");
    }
    return true;
}

// False only when writing into the game archive failed.
bool PatchApplication::MergeFile(uint32_t key) {
    const int slot = patch_.Find(key);
    if (slot < 0) {
        ReportPatchProblem("ItemNotExistInCPK");
        return true;
    }
    std::unique_ptr<CpkItem> item = patch_.OpenItem(slot, 0, true);
    if (!item) {
        ReportPatchProblem("FailInOpenCPKItem");
        return true;
    }
    std::string archivePart, innerPart;
    if (!SplitArchivePath(item->Path(), archivePart, innerPart)) {
        ReportPatchProblem("FailInCheckCPKFile");
        return true;
    }
    uint32_t parent = 0;
    // Each backslash-separated component before the file name becomes a directory whose key
    // parents the next. For "sound\bgm\a.ogg", "sound" is added under 0, "bgm" under it, and the
    // file under "bgm".
    for (size_t start = 0, cut = innerPart.find('\\', 1); cut != std::string::npos;
         start = cut + 1, cut = innerPart.find('\\', cut + 1)) {
        parent =
            target_.AddDirectory(std::string_view(innerPart).substr(start, cut - start), parent);
    }
    const int newSlot = target_.AddFile(innerPart, parent, patch_.Entry(slot));
    // A negative slot skips the file without a report here.
    if (newSlot < 0) return true;
    if (!CopyBlock(slot, newSlot, std::move(item))) return false;
    // The file is committed only after its whole block is copied.
    target_.CommitFile(newSlot);
    PostProgress();
    return true;
}

// The stored bytes and the trailer, never decompressed, window by window.
bool PatchApplication::CopyBlock(int sourceSlot, int targetSlot, std::unique_ptr<CpkItem> item) {
    const uint64_t total = patch_.Entry(sourceSlot).BlockSize();
    for (uint32_t written = 0;;) {
        // An item offering no bytes would never advance written, so it counts as a write failure.
        if (item->Available() == 0 ||
            !target_.WriteBlock(targetSlot, written, item->Data(), item->Available())) {
            ReportError(TableText("FailInWriteToCPK"));
            return false;
        }
        written += item->Available();
        if (written >= total) return true;
        // The pause comes only between windows, never after the last one.
        platform::SleepMs(windowPauseMs_);
        if (!(item = patch_.OpenItem(sourceSlot, written, true))) return false;
    }
}

}  // namespace zarn
