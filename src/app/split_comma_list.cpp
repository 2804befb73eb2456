/*
 * Splits at commas by skipping each run of commas, cutting up to the next comma or the end, and
 * trimming the piece; " a ,, b" gives "a" and "b".
 */
#include "app/split_comma_list.h"

namespace zarn {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

std::string Trimmed(std::string_view token) {
    const size_t last = token.find_last_not_of(kWhiteSpace);
    if (last == std::string_view::npos) return {};
    token = token.substr(0, last + 1);
    return std::string(token.substr(token.find_first_not_of(kWhiteSpace)));
}

}  // namespace

std::vector<std::string> SplitCommaList(std::string_view text) {
    std::vector<std::string> entries;
    size_t at = 0;
    for (;;) {
        at = text.find_first_not_of(',', at);
        if (at == std::string_view::npos) break;
        // find gives npos after the last comma; min turns that into the text's end.
        const size_t end = std::min(text.find(',', at), text.size());
        entries.push_back(Trimmed(text.substr(at, end - at)));
        at = end;
    }
    return entries;
}

}  // namespace zarn
