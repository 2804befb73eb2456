#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarn {

// An http address split for a request: the server name, the port (80 when
// none is written) and the object (path and query as sent in the request
// line, never empty; the fragment is dropped).
struct UrlParts {
    std::string host;
    uint16_t port = 80;
    std::string object;
};

// Splits an "http://" address (the scheme in any case). Blanks, control bytes,
// bytes above 0x7E and the characters "<>\^`{|} before the first '?' or '#'
// become percent escapes; in the query only blanks and control bytes are, so
// no address can split the request line. False for another scheme, an empty
// server name or one with blanks or control bytes, user information, or a
// port that is not a number from 1 to 65535. Thread-safe.
bool SplitUrl(std::string_view url, UrlParts& parts);

}  // namespace zarn
