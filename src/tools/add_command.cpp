/*
 * Runs cpktool add. It turns the source into a list of archive directories and a list of (disk
 * path, inner path) pairs. It then opens or creates the archive and adds every directory before
 * any file, so parents exist. Each file's contents go in as a block, stored or LZO-compressed. The
 * first failure ends the run with one message and status 1.
 */
#include "tools/add_command.h"

#include <filesystem>

#include "cpk/cpk_archive.h"
#include "cpk/cpk_block.h"
#include "platform/file_contents.h"
#include "tools/arguments.h"
#include "tools/tree_files.h"

namespace zarn {
namespace {

// With prefix "data" the inner path is "data\" followed by the converted relative path; with no
// prefix the converted relative path stands alone.
std::string Joined(const std::string& prefix, const std::string& relative) {
    return prefix.empty() ? ToArchivePath(relative) : prefix + "\\" + ToArchivePath(relative);
}

}  // namespace

const char* AddCommand::Help() const {
    return "usage: cpktool add ARCHIVE SOURCE [--as INNER_PATH] [--store|--lzo]\n"
           "Adds the file SOURCE as INNER_PATH (default: its file name), or the contents of\n"
           "the directory SOURCE below INNER_PATH (default: the archive's root). ARCHIVE is\n"
           "created when missing; existing items of the same path are replaced.\n"
           "--store  keep items as they are (default)\n"
           "--lzo    compress with LZO1X-999; items that do not shrink stay stored\n";
}

int AddCommand::Run(const std::vector<std::string>& arguments) {
    Arguments parsed;
    // Exactly two positionals are required; when both --store and --lzo are given, --lzo wins.
    if (!parsed.Parse(arguments, {"--store", "--lzo"}, {"--as"}, 2, 2)) {
        return CommandFailed(Name(), parsed.Error());
    }
    const std::string& source = parsed.Positional()[1];
    const std::string prefix = ToArchivePath(parsed.Option("--as"));
    const auto storage = parsed.Has("--lzo") ? CpkBlock::Storage::kLzo : CpkBlock::Storage::kStore;
    std::vector<std::string> directories;
    std::vector<std::pair<std::string, std::string>> files;  // disk path, inner path
    std::error_code code;
    // An error while checking counts as not a directory, so a missing source fails later with
    // "cannot read".
    if (std::filesystem::is_directory(source, code)) {
        std::vector<std::string> relative;
        std::string error;
        if (!ListTree(source, relative, directories, error)) return CommandFailed(Name(), error);
        for (std::string& directory : directories) directory = Joined(prefix, directory);
        for (const std::string& file : relative) {
            files.emplace_back(source + "/" + file, Joined(prefix, file));
        }
    } else {
        const std::string name = std::filesystem::path(source).filename().string();
        // For a single file, --as gives its full inner path, not a directory to put it in.
        files.emplace_back(source, prefix.empty() ? name : prefix);
    }
    CpkArchive archive;
    if (!archive.Create(parsed.Positional()[0])) {
        return CommandFailed(Name(), "cannot open " + parsed.Positional()[0]);
    }
    for (const std::string& directory : directories) {
        if (AddDirectories(archive, directory) == CpkArchive::kNoKey) {
            return CommandFailed(Name(), "cannot add directory " + directory);
        }
    }
    for (const auto& [diskPath, inner] : files) {
        std::string content;
        if (!platform::ReadFileContents(diskPath, content)) {
            return CommandFailed(Name(), "cannot read " + diskPath);
        }
        // Sizes at or above kNoKey are refused before the block is built.
        if (content.size() >= CpkArchive::kNoKey)
            return CommandFailed(Name(), diskPath + " is too large");
        // The block is named after the last '\' component: "data\a.txt" gives "a.txt", and a path
        // without '\' is used whole because npos plus one wraps to 0.
        const std::string name = inner.substr(inner.rfind('\\') + 1);
        if (!AddBlock(archive, inner, CpkBlock::ForContent(name, content, storage))) {
            return CommandFailed(Name(), "cannot add " + inner);
        }
    }
    return 0;
}

}  // namespace zarn
