/*
 * Builds cpktool's text table by trying each candidate file in turn. When none loads, each known
 * report key gets a fallback format that carries the same arguments. The constructor publishes the
 * table through the globals textTable and tableLoaded, and the destructor clears them, so the
 * object must outlive every report.
 */
#include "tools/tool_text_table.h"

#include <utility>

#include "platform/program.h"
#include "store/text_table.h"
#include "util/file_exists.h"

namespace zarn {
namespace {

// Every key the archive code reports with, and the arguments it passes.
constexpr std::pair<const char*, const char*> kKeyNames[] = {
    {"OpenFileFailed", "OpenFileFailed: %s"},
    {"ReadCPKHeadFailed", "ReadCPKHeadFailed: %s"},
    {"UnknowCPKFormat", "UnknowCPKFormat: %s"},
    {"CPKSeekError", "CPKSeekError: %s at %d"},
    {"ReadCPKTableFailed", "ReadCPKTableFailed: %s"},
    {"CreateFileMappingFailed", "CreateFileMappingFailed: %s"},
    {"FileMappingAlreadyExist", "FileMappingAlreadyExist: %s"},
    {"NotEnoughMemoryForCreateFP", "NotEnoughMemoryForCreateFP: %s"},
    {"DecompressFailed", "DecompressFailed"},
    {"TooLongFileName", "TooLongFileName: %s"},
    {"FindFreeCPKItemFailed", "FindFreeCPKItemFailed"},
};

}  // namespace

ToolTextTable::ToolTextTable(const std::string& tablePath) {
    const std::string candidates[] = {tablePath, "launcher/launcher_table.xml",
                                      platform::ProgramDirectory() + "launcher_table.xml"};
    bool loaded = false;
    for (const std::string& candidate : candidates) {
        // An empty --table path is skipped. A Load result of zero counts as failure, and the next
        // candidate is tried.
        if (!candidate.empty() && FileExists(candidate) && table_.Load(candidate) != 0) {
            loaded = true;
            break;
        }
    }
    if (!loaded) {
        for (const auto& [key, text] : kKeyNames) table_.Add(key, text);
    }
    textTable = &table_;
    tableLoaded = 1;
}

ToolTextTable::~ToolTextTable() {
    textTable = nullptr;
    tableLoaded = 0;
}

}  // namespace zarn
