// The texts of the exchange: requests, what is read out of response headers,
// address splitting and the local file name.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "net/http_header.h"
#include "net/http_request.h"
#include "net/http_socket.h"
#include "net/url_parts.h"

namespace zarn {
namespace {

// Every built request carries this User-Agent line byte for byte.
constexpr const char* kAgent = "User-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n";

struct RequestCase {
    int64_t start;
    int allowCache;
    std::string expected;
};

TEST(BuildRequestTest, WritesTheLinesByteForByte) {
    const std::string head = std::string("GET /p/a.zip HTTP/1.1\r\nHost:h\r\nAccept:*/*\r\n") +
                             kAgent + "Connection:Keep-Alive\r\n";
    // A start of 0 or less, including the int64 minimum, adds no Range line. allowCache 0 adds
    // `Cache-Control` before any Range line. For example, `{1000, 0}` yields both lines in that
    // order.
    const RequestCase cases[] = {
        {0, 0, head + "Cache-Control: no-cache\r\n\r\n"},
        {1000, 1, head + "Range: bytes=1000-\r\n\r\n"},
        {1000, 0, head + "Cache-Control: no-cache\r\nRange: bytes=1000-\r\n\r\n"},
        {-1, 1, head + "\r\n"},
        {std::numeric_limits<int64_t>::min(), 1, head + "\r\n"},
        {std::numeric_limits<int64_t>::max(), 1,
         head + "Range: bytes=9223372036854775807-\r\n\r\n"},
    };
    for (const RequestCase& c : cases) {
        std::string request;
        EXPECT_TRUE(BuildRequest("/p/a.zip", "h", c.start, c.allowCache, request));
        EXPECT_EQ(request, c.expected) << "start " << c.start;
    }
}

TEST(BuildRequestTest, RefusesARequestLongerThanTheLimit) {
    std::string request;
    std::string fitting;
    ASSERT_TRUE(BuildRequest("/", "h", 0, 1, fitting));
    // The request for "/" gives the fixed overhead. Each extra path byte adds one request byte, so
    // padding by `kRequestLimit - fitting.size()` lands exactly on the limit.
    const std::string exact = "/" + std::string(kRequestLimit - fitting.size(), 'a');
    EXPECT_TRUE(BuildRequest(exact, "h", 0, 1, request));
    EXPECT_EQ(request.size(), kRequestLimit);
    // One byte over the limit is refused. The output, which still held the previous exact request,
    // comes back empty.
    EXPECT_FALSE(BuildRequest(exact + "a", "h", 0, 1, request));
    EXPECT_TRUE(request.empty());
}

struct TotalCase {
    std::string header;
    int64_t total;
};

TEST(ParseTotalTest, ReadsTheCompleteSize) {
    const TotalCase cases[] = {
        {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-1999/2000\r\n"
         "Content-Length: 1000\r\n\r\n",
         2000},
        {"HTTP/1.1 206 Partial Content\r\nContent-Length: 1000\r\n"
         "Content-Range: bytes 1000-1999/2000\r\n\r\n",
         2000},
        {"HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n", 900},
        {"HTTP/1.1 200 OK\r\nCONTENT-LENGTH:   77\r\n\r\n", 77},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", -1},
        {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9\r\nX: a/5\r\n\r\n", 0},
        {"HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\n", 0},
        {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", -5},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n",
         std::numeric_limits<int64_t>::max()},
        {"HTTP/1.1 416 Requested Range Not Satisfiable\r\nContent-Range: bytes */3000\r\n\r\n",
         3000},
    };
    for (const TotalCase& c : cases) EXPECT_EQ(ParseTotal(c.header), c.total) << c.header;
}

TEST(RangeStartTest, ReadsTheFirstPositionOfTheRange) {
    EXPECT_EQ(RangeStart("HTTP/1.1 206 P\r\nContent-Range: bytes 1000-1999/2000\r\n\r\n"), 1000);
    // An unknown start (`*`) or no Content-Range at all gives -1.
    EXPECT_EQ(RangeStart("HTTP/1.1 416 R\r\nContent-Range: bytes */2000\r\n\r\n"), -1);
    EXPECT_EQ(RangeStart("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n"), -1);
}

struct LocationCase {
    std::string header;
    bool found;
    std::string target;
};

TEST(ParseLocationTest, LowerCasesAndSkipsTheCharacterAfterTheColon) {
    // The value is lower-cased, and exactly one character after the colon is dropped whatever it
    // is. So `Location:http` loses its `h`. The name matches in any case, a missing final CRLF is
    // accepted, and an empty value still counts as found.
    const LocationCase cases[] = {
        {"HTTP/1.1 302 Found\r\nLocation: http://H/Dir/File.ZIP\r\n\r\n", true,
         "http://h/dir/file.zip"},
        {"HTTP/1.1 302 Found\r\nLocation:http://h/a.zip\r\n\r\n", true, "ttp://h/a.zip"},
        {"HTTP/1.1 302 Found\r\nlocation: http://h/a.zip", true, "http://h/a.zip"},
        {"HTTP/1.1 302 Found\r\nLocation:\r\n\r\n", true, ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", false, ""},
    };
    for (const LocationCase& c : cases) {
        std::string target;
        EXPECT_EQ(ParseLocation(c.header, target), c.found) << c.header;
        if (c.found) {
            EXPECT_EQ(target, c.target) << c.header;
        }
    }
}

TEST(StatusCodeTest, ReadsTheThreeDigitsAfterTheProtocol) {
    EXPECT_EQ(StatusCode("HTTP/1.1 404 Not Found\r\n"), 404);
    EXPECT_EQ(StatusCode("HTTP/1.0 302 Found\r\n"), 302);
    EXPECT_EQ(StatusCode("HTTP/1.1 206"), 206);
    // Anything but three digits after the protocol, whether a letter, fewer digits or no protocol
    // at all, gives 0.
    EXPECT_EQ(StatusCode("HTTP/1.1 2x6 Odd\r\n"), 0);
    EXPECT_EQ(StatusCode("HTTP/1.1 20"), 0);
    EXPECT_EQ(StatusCode("garbage\r\n"), 0);
}

struct UrlCase {
    std::string url;
    bool ok;
    std::string host;
    uint16_t port;
    std::string object;
};

TEST(SplitUrlTest, SplitsServerPortAndObject) {
    const UrlCase cases[] = {
        {"http://example.test/dir/file.zip", true, "example.test", 80, "/dir/file.zip"},
        {"HTTP://example.test:8080/f?a=1&b=2", true, "example.test", 8080, "/f?a=1&b=2"},
        {"http://example.test", true, "example.test", 80, "/"},
        {"http://example.test?x=1", true, "example.test", 80, "/?x=1"},
        {"http://example.test:/a", true, "example.test", 80, "/a"},
        {"http://h/a b/c\"d.zip?q=x y#frag", true, "h", 80, "/a%20b/c%22d.zip?q=x%20y"},
        {"http://h/caf\xC3\xA9.zip", true, "h", 80, "/caf%C3%A9.zip"},
        {"http://h/a\r\nX-Injected: 1", true, "h", 80, "/a%0D%0AX-Injected:%201"},
        {"https://h/a.zip", false, "", 0, ""},
        {"ftp://h/a.zip", false, "", 0, ""},
        {"ttp://h/a.zip", false, "", 0, ""},
        {"http:///a.zip", false, "", 0, ""},
        {"http://user@h/a.zip", false, "", 0, ""},
        {"http://h:0/a.zip", false, "", 0, ""},
        {"http://h:65536/a.zip", false, "", 0, ""},
        {"http://h:8x/a.zip", false, "", 0, ""},
        {"http://h\rX/a.zip", false, "", 0, ""},
    };
    for (const UrlCase& c : cases) {
        UrlParts parts;
        ASSERT_EQ(SplitUrl(c.url, parts), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_EQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
        EXPECT_EQ(parts.object, c.object) << c.url;
    }
}

TEST(SetLocalPathTest, TakesTheLastSegmentAndRefusesUnusableNames) {
    HttpSocket http;
    const struct {
        std::string object;
        bool ok;
        std::string localPath;
    } cases[] = {
        {"/dir/file.zip", true, "launcher/file.zip"},
        {"file.zip", true, "launcher/file.zip"},
        {"/a/b/c/patch-1.2.cpk", true, "launcher/patch-1.2.cpk"},
        {"/dir/", false, ""},
        {"/", false, ""},
        {"", false, ""},
        {"/dir/.", false, ""},
        {"/dir/..", false, ""},
        {"..", false, ""},
        {std::string("/dir/a\0b", 8), false, ""},
    };
    for (const auto& c : cases) {
        // Resetting `localPath` each round shows that a refusal clears it rather than leaving the
        // old value.
        http.localPath = "launcher/previous";
        EXPECT_EQ(http.SetLocalPath(c.object), c.ok) << c.object;
        EXPECT_EQ(http.localPath, c.localPath) << c.object;
    }
}

}  // namespace
}  // namespace zarn
