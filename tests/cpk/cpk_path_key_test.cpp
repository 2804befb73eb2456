/*
 * Checks the case-insensitive 32-bit key of path strings against fixed values, the split of a path
 * at its first component ending in ".cpk", and the conversion of archive paths to relative disk
 * paths, refusing any that could leave the target.
 */
#include "cpk/cpk_path_key.h"

#include <gtest/gtest.h>

#include "cpk/cpk_archive_path.h"
#include "cpk/cpk_disk_path.h"

namespace zarn {
namespace {

TEST(CpkPathKey, KnownKeys) {
    const struct {
        const char* text;
        uint32_t key;
    } cases[] = {
        {"abc", 0x61626300},   {"abcd", 0x61626364}, {"ABCD", 0x61626364},
        {"abcde", 0x7BF0FF0E}, {"", 0x00000000},
    };
    for (const auto& c : cases) EXPECT_EQ(CpkPathKey(c.text), c.key) << c.text;
}

TEST(CpkPathKey, LetterCaseDoesNotMatterButSeparatorsDo) {
    EXPECT_EQ(CpkPathKey("Textures\\UI.dds"), CpkPathKey("textures\\ui.dds"));
    // Letters fold to one case, but "\" and "/" give different keys, and dropping one character
    // changes the key.
    EXPECT_NE(CpkPathKey("textures\\ui.dds"), CpkPathKey("textures/ui.dds"));
    EXPECT_NE(CpkPathKey("textures\\ui.dds"), CpkPathKey("textures\\ui.dd"));
}

// The split is at the first component ending in ".cpk" in any case; it needs a name before the
// extension and something after the component.
TEST(SplitArchivePath, Cases) {
    const struct {
        const char* path;
        bool split;
        const char* archive;
        const char* inner;
    } cases[] = {
        {"data\\Pack.CPK\\a.txt", true, "data\\Pack.CPK", "a.txt"},
        {"pack.cpk\\textures\\ui.dds", true, "pack.cpk", "textures\\ui.dds"},
        {"a.cpk\\b.cpk\\c", true, "a.cpk", "b.cpk\\c"},
        {"x.cpk", false, "", ""},
        {".cpk\\a", false, "", ""},
        {"data\\pack.cpkx\\a", false, "", ""},
        {"data\\pack_cpk\\a", false, "", ""},
    };
    for (const auto& c : cases) {
        std::string archive = "untouched";
        std::string inner = "untouched";
        // When the path does not split, both outputs keep their prior values.
        EXPECT_EQ(SplitArchivePath(c.path, archive, inner), c.split) << c.path;
        EXPECT_EQ(archive, c.split ? c.archive : "untouched") << c.path;
        EXPECT_EQ(inner, c.split ? c.inner : "untouched") << c.path;
    }
}

TEST(ArchivePathToDiskPath, KeepsPathsInsideTheTarget) {
    const struct {
        const char* path;
        const char* disk;  // nullptr: refused
    } cases[] = {
        {"textures\\ui.dds", "textures/ui.dds"},
        {"a", "a"},
        {"..\\x", nullptr},
        {"a\\..\\..\\x", nullptr},
        {"\\etc", nullptr},
        {"C:\\x", nullptr},
        {"a\\\\b", nullptr},
        {"a/../b", nullptr},
        {"", nullptr},
    };
    // Backslashes become slashes; paths with ".." steps, a leading separator, a drive prefix, an
    // empty component, or the empty path are refused.
    for (const auto& c : cases) {
        std::string disk;
        EXPECT_EQ(ArchivePathToDiskPath(c.path, disk), c.disk != nullptr) << c.path;
        if (c.disk != nullptr) {
            EXPECT_EQ(disk, c.disk) << c.path;
        }
    }
}

}  // namespace
}  // namespace zarn
