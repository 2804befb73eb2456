/*
 * Composes a GET request line by line, adding Range only for a positive start and Cache-Control
 * only when allowCache is 0. Any request longer than kRequestLimit is rejected and cleared.
 */
#include "net/http_request.h"

namespace zarn {

bool BuildRequest(const std::string& path, const std::string& host, int64_t start, int allowCache,
                  std::string& request) {
    request = "GET " + path + " HTTP/1.1\r\n";
    request += "Host:" + host + "\r\n";
    request += "Accept:*/*\r\n";
    request += "User-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n";
    request += "Connection:Keep-Alive\r\n";
    if (allowCache == 0) request += "Cache-Control: no-cache\r\n";
    // The open-ended range asks for everything from start to the end of the file.
    if (start > 0) request += "Range: bytes=" + std::to_string(start) + "-\r\n";
    request += "\r\n";
    if (request.size() <= kRequestLimit) return true;
    request.clear();
    return false;
}

}  // namespace zarn
