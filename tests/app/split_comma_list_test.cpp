/*
 * Checks SplitCommaList against a table of inputs and their expected items, naming the failing
 * input in each message.
 */
#include "app/split_comma_list.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

using List = std::vector<std::string>;

TEST(SplitCommaList, Table) {
    // Items are trimmed of spaces, tabs, CR, LF, VT and FF. Zero-length items are dropped, but an
    // item of only whitespace between commas stays as an empty string.
    const std::pair<const char*, List> cases[] = {
        {"", {}},
        {",,,", {}},
        {"a", {"a"}},
        {"  a b  ", {"a b"}},
        {",a,,b,", {"a", "b"}},
        {"http://x/p.ini, http://y/p.ini", {"http://x/p.ini", "http://y/p.ini"}},
        {"a,   ,b", {"a", "", "b"}},
        {"\ta\r\n,\vb\f", {"a", "b"}},
        {"/old/zarn-launcher,17", {"/old/zarn-launcher", "17"}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(SplitCommaList(text), expected) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace zarn
