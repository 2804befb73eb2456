#include "util/format_text.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

TEST(FormatText, FormatsMatchingConversions) {
    EXPECT_EQ(Format("Game version: %s", "1.2"), "Game version: 1.2");
    EXPECT_EQ(Format("%.1f KB/s, %.1f MB to go", 1536 / 1024.0, 2.25), "1.5 KB/s, 2.2 MB to go");
    EXPECT_EQ(Format("Seeking in %s failed at %d.", "a.cpk", -5), "Seeking in a.cpk failed at -5.");
    EXPECT_EQ(Format("SystemCode:%lu", static_cast<uint32_t>(2)), "SystemCode:2");
    EXPECT_EQ(Format("%u", -1), "4294967295");  // a 32-bit argument wraps at 2^32
    EXPECT_EQ(Format("100%% of %5s|", "ab"), "100% of    ab|");
    EXPECT_EQ(Format("%s", "a % in an argument"), "a % in an argument");
    EXPECT_EQ(Format("no conversions", "extra"), "no conversions");
}

// Formats come from the installation's text table: a text that does not fit the
// arguments is shown as it stands, never formatted.
TEST(FormatText, MismatchingTextsAreShownAsTheyStand) {
    for (const char* hostile :
         {"%s%s%n", "%s and %s", "%d", "%n", "%p", "%*d", "%s %f", "%", "trailing %l"}) {
        EXPECT_EQ(Format(hostile, "one"), hostile) << hostile;
    }
    EXPECT_EQ(Format("%s"), "%s");
}

TEST(FormatText, CutsWithoutSplittingCharacters) {
    std::string text = "ab\xC3\xA9z";  // "abéz"
    CutUtf8(text, 3);
    EXPECT_EQ(text, "ab");
    text = "ab\xC3\xA9z";
    CutUtf8(text, 4);
    EXPECT_EQ(text, "ab\xC3\xA9");
}

}  // namespace
}  // namespace zarn
