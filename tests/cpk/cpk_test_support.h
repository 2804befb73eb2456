#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cpk/cpk_archive.h"
#include "cpk/cpk_block.h"
#include "cpk/cpk_path_key.h"
#include "platform/prompter.h"
#include "scripted_prompter.h"
#include "temp_dir.h"
#include "text_table_fixture.h"

namespace zarn::test {

// A temporary directory, the installed text table and a prompter that records the
// archive code's reports and answers Yes (go on, return the failure).
class CpkTest : public ::testing::Test {
  protected:
    std::string ArchivePath() const { return dir_ / "test.cpk"; }
    // Adds a stored file whose whole block (data and trailer) is `blockSize` bytes.
    static int AddSized(CpkArchive& archive, const std::string& name, uint32_t blockSize) {
        const CpkBlock block = CpkBlock::ForContent(
            name, std::string(blockSize - name.size() - 58, 'x'), CpkBlock::Storage::kStore);
        return AddBlock(archive, name, block) ? archive.Find(CpkPathKey(name)) : -1;
    }

    // Adds directories "d0", "d1", ... without syncs, only to fill the table quickly;
    // the archive is crash-safe again afterwards. False when an add failed.
    static bool FillWithDirectories(CpkArchive& archive, int count) {
        archive.SetCommitMode(CpkCommitWriter::Mode::kInPlace);
        bool added = true;
        for (int i = 0; i < count && added; ++i) {
            added = archive.AddDirectory("d" + std::to_string(i), 0) != CpkArchive::kNoKey;
        }
        archive.SetCommitMode(CpkCommitWriter::Mode::kCrashSafe);
        return added;
    }

    TempDir dir_;
    ScopedTextTable table_;
    ScriptedPrompter prompter_;
    platform::ScopedPrompter scoped_{prompter_};
};

}  // namespace zarn::test
