#pragma once

#include <string>

namespace zarn::platform {

// INI profile files: "[section]" headers and "key=value" lines. Section and key
// names compare case-insensitively (ASCII) and the first match wins; blanks around
// a value are trimmed and one pair of surrounding quotes removed; lines starting
// with ';' are comments. Thread-safe for reads; concurrent writes to one file are
// not ordered (the last rename wins).

// The value, or an empty string when file, section or key is missing.
std::string ReadProfileString(const std::string& path, const std::string& section,
                              const std::string& key);

// Replaces the key's value in place, or appends the key to its section, creating
// the section or the file when missing. Atomic: a temporary file renamed over the
// old one.
bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value);

}  // namespace zarn::platform
