/*
 * Reads and writes "key=value" entries under "[section]" headers in a text file. The file is split
 * into lines and the first section whose name matches without regard to case is searched for the
 * key. A write rebuilds the text with that line replaced or added, then replaces the file
 * atomically.
 */
#include "platform/profile.h"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/file_contents.h"

namespace zarn::platform {
namespace {

constexpr std::string_view kBlanks = " \t\r";

std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    // " a b \r" trims to "a b"; an all-blank line gives an empty view.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // ASCII only: bytes outside A-Z compare as they are.
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // A final '\n' adds no empty line: "a\nb\n" gives two lines, "a\n\nb" three; a '\r' before
        // '\n' stays in the line and is written back unchanged.
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    const size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // Text after ']' is ignored: "[ net ] x" names "net".
    return Trim(line.substr(1, close - 1));
}

bool IsKeyLine(std::string_view line, std::string_view key) {
    const std::string_view trimmed = Trim(line);
    // Lines starting with ';' are comments and never match.
    if (trimmed.empty() || trimmed.front() == ';') return false;
    const size_t equals = trimmed.find('=');
    return equals != std::string_view::npos && EqualsNoCase(Trim(trimmed.substr(0, equals)), key);
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Where a key lives in a file: the line of its section header and of the key,
// and the last non-blank line of the section (where a new key goes).
struct KeyPlace {
    std::optional<size_t> section;
    std::optional<size_t> key;
    size_t sectionEnd = 0;
};

KeyPlace FindKey(const std::vector<std::string_view>& lines, std::string_view section,
                 std::string_view key) {
    KeyPlace place;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = SectionName(lines[i])) {
            // A later header with the same name is never searched.
            if (inSection) break;  // first matching section only
            inSection = EqualsNoCase(*name, section);
            if (inSection) place.section = place.sectionEnd = i;
            continue;
        }
        if (!inSection) continue;
        // Blank lines do not move sectionEnd, so a new key goes after the last entry, ahead of any
        // blank lines before the next header.
        if (!Trim(lines[i]).empty()) place.sectionEnd = i;
        if (!place.key && IsKeyLine(lines[i], key)) place.key = i;
    }
    return place;
}

}  // namespace

std::string ReadProfileString(const std::string& path, const std::string& section,
                              const std::string& key) {
    std::string contents;
    if (!ReadFileContents(path, contents)) return {};
    const auto lines = SplitLines(contents);
    const KeyPlace place = FindKey(lines, section, key);
    if (!place.key) return {};
    const std::string_view line = Trim(lines[*place.key]);
    // Everything after the first '=' is the value: "Key = 'a b' " gives "a b"; a missing file,
    // section or key gives an empty string, the same as an empty value.
    return std::string(Unquote(Trim(line.substr(line.find('=') + 1))));
}

bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value) {
    std::string contents;
    ReadFileContents(path, contents);  // a missing file starts empty
    std::vector<std::string_view> lines = SplitLines(contents);
    const std::string keyLine = key + "=" + value;
    const std::string sectionLine = "[" + section + "]";
    const KeyPlace place = FindKey(lines, section, key);
    if (place.key) {
        // The whole line is replaced, so its old spacing, quotes and key case are lost.
        lines[*place.key] = keyLine;
    } else if (place.section) {
        // For lines "[a]", "x=1", "", "[b]" and a new key y, sectionEnd is 1 and the new line goes
        // in at 2, before the blank line.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.sectionEnd) + 1, keyLine);
    } else {
        // A missing section is appended at the end with the key under it.
        lines.push_back(sectionLine);
        lines.push_back(keyLine);
    }
    // The views in `lines` point into contents, keyLine and sectionLine, all still alive here;
    // every line, the last included, ends with '\n'.
    std::string output;
    for (const std::string_view line : lines) {
        output.append(line);
        output.push_back('\n');
    }
    return WriteFileAtomically(path, output);
}

}  // namespace zarn::platform
