#include "net/url_parts.h"

#include <cctype>
#include <charconv>
#include <cstring>

namespace zarn {
namespace {

constexpr std::string_view kScheme = "http://";

// Bytes that would end or split the request line.
bool IsControl(unsigned char c) {
    return c <= 0x20 || c == 0x7F;
}

bool IsUnsafe(unsigned char c) {
    // '%' is not in the set, so escapes already in the address pass through unchanged; the control
    // check runs first, so strchr never sees a zero byte.
    return IsControl(c) || c > 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr;
}

std::string Escape(std::string_view text, bool (*mustEscape)(unsigned char)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!mustEscape(byte)) {
            escaped.push_back(c);
            continue;
        }
        // Each such byte becomes three characters with uppercase hex digits: a blank (0x20)
        // becomes "%20".
        escaped.push_back('%');
        escaped.push_back(kHex[byte >> 4]);
        escaped.push_back(kHex[byte & 0x0F]);
    }
    return escaped;
}

bool StartsWithScheme(std::string_view url) {
    if (url.size() < kScheme.size()) return false;
    for (size_t i = 0; i < kScheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    }
    return true;
}

bool SplitAuthority(std::string_view authority, UrlParts& parts) {
    if (authority.find('@') != std::string_view::npos) return false;
    const size_t colon = authority.find(':');
    parts.host = std::string(authority.substr(0, colon));
    parts.port = 80;
    if (parts.host.empty()) return false;
    for (const char c : parts.host) {
        if (IsControl(static_cast<unsigned char>(c))) return false;
    }
    // "h:" with nothing after the colon keeps the default port 80.
    if (colon == std::string_view::npos || colon + 1 == authority.size()) return true;
    const std::string_view digits = authority.substr(colon + 1);
    unsigned port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // A sign, trailing characters, a value too large for unsigned and 0 all fail; "h:8080" gives
    // 8080.
    if (error != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535) {
        return false;
    }
    parts.port = static_cast<uint16_t>(port);
    return true;
}

}  // namespace

bool SplitUrl(std::string_view url, UrlParts& parts) {
    if (!StartsWithScheme(url)) return false;
    url.remove_prefix(kScheme.size());
    url = url.substr(0, url.find('#'));
    const size_t objectStart = std::min(url.find_first_of("/?"), url.size());
    if (!SplitAuthority(url.substr(0, objectStart), parts)) return false;

    std::string_view object = url.substr(objectStart);
    const size_t query = std::min(object.find('?'), object.size());
    parts.object = Escape(object.substr(0, query), IsUnsafe);
    if (parts.object.empty()) parts.object.push_back('/');
    parts.object += Escape(object.substr(query), IsControl);
    return true;
}

}  // namespace zarn
