/*
 * Reads the status code, total size, range start and redirect target out of a raw response header.
 * Each lookup lower-cases a copy and does a substring search for a fixed lower-case name, so the
 * first occurrence anywhere in the header wins. ValueAfter cuts the matched line at its CRLF and
 * splits off the text after a separator, and ReadNumber turns that text into a saturating 64-bit
 * integer.
 */
#include "net/http_header.h"

#include <cctype>
#include <limits>

namespace zarn {
namespace {

// The names are compared with the lower-cased copy, so they must stay lower case; the range name
// includes the unit, so a range in another unit is not matched.
constexpr std::string_view kRangeName = "content-range: bytes";
constexpr std::string_view kLengthName = "content-length";
constexpr std::string_view kLocationName = "location:";

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Finds `name`; `value` is the rest of its line after the first `separator`
// past the name (empty without one). False when `name` is absent.
bool ValueAfter(const std::string& lower, std::string_view name, char separator,
                std::string_view& value) {
    const size_t match = lower.find(name);
    if (match == std::string::npos) return false;
    // A line with no CRLF, as in a cut-off header, runs to the end of the text.
    const size_t end = std::min(lower.find("\r\n", match), lower.size());
    const std::string_view line = std::string_view(lower).substr(match, end - match);
    // The separator search starts past the name. For "content-range: bytes 100-199/500", ' ' gives
    // "100-199/500" and '/' gives "500".
    const size_t at = line.find(separator, name.size());
    value = at == std::string_view::npos ? std::string_view() : line.substr(at + 1);
    return true;
}

// Leading white space skipped, an optional sign, digits up to the first other
// character; no digits give 0; too many saturate.
int64_t ReadNumber(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        const int digit = text[at] - '0';
        // value*10+digit would pass kMax exactly when value > (kMax-digit)/10. A negative overflow
        // saturates to -kMax.
        if (value > (kMax - digit) / 10) return negative ? -kMax : kMax;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace

int StatusCode(std::string_view header) {
    // Twelve bytes cover "HTTP/1.1 200"; the code sits at offsets 9 to 11.
    if (header.size() < 12) return 0;
    int code = 0;
    for (const char c : header.substr(9, 3)) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
        code = code * 10 + (c - '0');
    }
    return code;
}

int64_t ParseTotal(std::string_view header) {
    const std::string lower = LowerCase(header);
    std::string_view value;
    // Content-Range comes first because on a partial reply Content-Length is only the slice's
    // size. "bytes 100-199/500" gives 500, and a range with no '/' gives 0.
    if (ValueAfter(lower, kRangeName, '/', value)) return ReadNumber(value);
    if (ValueAfter(lower, kLengthName, ':', value)) return ReadNumber(value);
    return -1;
}

int64_t RangeStart(std::string_view header) {
    const std::string lower = LowerCase(header);
    std::string_view value;
    if (!ValueAfter(lower, kRangeName, ' ', value)) return -1;
    return value.empty() || !std::isdigit(static_cast<unsigned char>(value[0])) ? -1
                                                                                : ReadNumber(value);
}

bool ParseLocation(std::string_view header, std::string& target) {
    const std::string lower = LowerCase(header);
    const size_t match = lower.find(kLocationName);
    if (match == std::string::npos) return false;
    // The +1 skips one character after the colon, the usual single space.
    const size_t start = match + kLocationName.size() + 1;
    const size_t end = std::min(lower.find("\r\n", match), lower.size());
    target = start < end ? lower.substr(start, end - start) : std::string();
    return true;
}

bool HeaderComplete(std::string_view header) {
    return header.size() >= 4 && header.substr(header.size() - 4) == "\r\n\r\n";
}

}  // namespace zarn
