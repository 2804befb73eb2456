/*
 * These tests cover the XML-backed key/value store. LoadXml writes the XML header plus a body to a
 * temporary file and loads it. The scripted prompter is installed for the whole fixture and
 * records each question, so Reports lists every problem the store raised, in order. The cases
 * cover the three keys each item gives, duplicate reports, refused files, integer parsing with
 * clamping, and saving with unknown attributes kept.
 */
#include "store/var_container.h"

#include <gtest/gtest.h>

#include <climits>

#include "scripted_prompter.h"
#include "temp_dir.h"

namespace zarn {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr const char* kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

class VarContainerTest : public testing::Test {
  protected:
    // The tests expect Load to return 1 on success and 0 when a file is refused or empty.
    int LoadXml(const std::string& body) {
        WriteFile(dir / "t.xml", std::string(kHeader) + body);
        return store.Load(dir / "t.xml");
    }
    std::vector<std::string> Reports() const {
        std::vector<std::string> texts;
        for (const auto& question : prompter.Questions()) texts.push_back(question.text);
        return texts;
    }

    TempDir dir;
    test::ScriptedPrompter prompter{{}, platform::Answer::kYes};
    // The prompter is declared before scope, so it is destroyed after the ScopedPrompter that
    // refers to it.
    platform::ScopedPrompter scope{prompter};
    VarContainer store;
};

TEST_F(VarContainerTest, ItemGivesNameValueAndShortKeys) {
    ASSERT_EQ(LoadXml(R"(<root><item name="Music" value="1"/></root>)"), 1);
    EXPECT_STREQ(store.GetText("Music"), "1");
    EXPECT_STREQ(store.GetText("value Music"), "1");
    EXPECT_STREQ(store.GetText("name Music"), "Music");
    EXPECT_EQ(store.GetText("music"), nullptr);  // keys are case-sensitive
    // A failed lookup raises a question as well as returning nullptr.
    EXPECT_EQ(Reports(),
              std::vector<std::string>{"Couldn't find <music> in var_container\r\nContinue?"});
}

TEST_F(VarContainerTest, DuplicatesAreReportedPerExtraOccurrenceAndTheFirstKept) {
    ASSERT_EQ(LoadXml(R"(<root><item name="A" value="1"/><item name="A" value="2"/>
                         <item name="A" value="3"/></root>)"),
              1);
    EXPECT_STREQ(store.GetText("A"), "1");
    const std::string name = "Couldn't add <name A> twice to var_container\r\nContinue?";
    const std::string value = "Couldn't add <value A> twice to var_container\r\nContinue?";
    const std::string shortKey = "Couldn't add <A> twice to var_container\r\nContinue?";
    // Each extra occurrence yields three reports, one per key, in the order name, value, short
    // key. Two extras therefore give six reports, and the first item's value stays.
    EXPECT_EQ(Reports(), (std::vector<std::string>{name, value, shortKey, name, value, shortKey}));
}

TEST_F(VarContainerTest, RefusedAndEmptyFiles) {
    struct Case {
        const char* file;
        const char* contents;
    };
    const Case cases[] = {
        {"settings.XML", R"(<root><item name="A" value="1"/></root>)"},  // extension is ".xml"
        {"t.xml", "<root></root>"},                                      // nothing in the root
        {"t.xml", "<other><item name='A' value='1'/></other>"},          // no root
        {"t.xml", "<root><item name='A' value='1'>"},                    // not well-formed
    };
    for (const Case& c : cases) {
        WriteFile(dir / c.file, std::string(kHeader) + c.contents);
        EXPECT_EQ(store.Load(dir / c.file), 0) << c.file << " " << c.contents;
    }
    // A missing file also loads as 0. A save to the name with the upper-case extension returns 0,
    // as does Remove of a key that was never added.
    EXPECT_EQ(store.Load(dir / "missing.xml"), 0);
    EXPECT_EQ(store.Save(dir / "settings.XML"), 0);
    EXPECT_EQ(store.Remove("name A"), 0);  // nothing was added
}

TEST_F(VarContainerTest, ItemsWithoutNameAreSkipped) {
    // An item without a name attribute adds nothing and raises no question.
    ASSERT_EQ(LoadXml(R"(<root><item value="x"/><entry name="B" value="2"/></root>)"), 1);
    EXPECT_STREQ(store.GetText("B"), "2");  // any tag is an item
    EXPECT_TRUE(Reports().empty());
}

TEST_F(VarContainerTest, GetIntParsesAndClamps) {
    // Leading blanks and a sign are accepted, and parsing stops at the first non-digit. Text
    // without digits gives 0. Values beyond 32 bits clamp to INT32_MAX or INT32_MIN, while the
    // exact limits pass unchanged.
    const std::pair<const char*, int32_t> cases[] = {
        {"  42 ", 42},
        {"", 0},
        {"7abc", 7},
        {"-13", -13},
        {"+5", 5},
        {"abc", 0},
        {"   ", 0},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
    };
    for (const auto& [text, expected] : cases) {
        // The previous case's key is removed so that each Add starts from an absent key.
        store.Remove("k");
        store.Add("k", text);
        EXPECT_EQ(store.GetInt("k"), expected) << '"' << text << '"';
    }
}

// Items come out in the order their names first occur among the keys in key order:
// "max Windowed" < "name Zoom" < "value Fresh" (a key set alone has no "name" entry).
TEST_F(VarContainerTest, SetIntThenSaveKeepsUnknownItemsAndAttributes) {
    ASSERT_EQ(LoadXml(R"(<root><item name="Windowed" value="0" min="0" max="3"/>
                         <item name="Zoom" value="1.5" note="a &amp; b"/></root>)"),
              1);
    // SetInt returns 1 for an existing key and 0 when it creates one, yet the created key is still
    // saved as an item.
    EXPECT_EQ(store.SetInt("value Windowed", 2), 1);
    EXPECT_EQ(store.SetInt("value Fresh", -4), 0);
    EXPECT_STREQ(store.GetText("Windowed"), "0");  // the short key keeps its old value
    ASSERT_EQ(store.Save(dir / "out.xml"), 1);
    // In the saved file, name comes first and the other attributes follow in alphabetical order.
    // The '&' is escaped again. Fresh comes last because of key order, as described above.
    EXPECT_EQ(ReadFile(dir / "out.xml"),
              std::string(kHeader) +
                  "<root>\n"
                  "    <item name=\"Windowed\" max=\"3\" min=\"0\" value=\"2\"/>\n"
                  "    <item name=\"Zoom\" note=\"a &amp; b\" value=\"1.5\"/>\n"
                  "    <item name=\"Fresh\" value=\"-4\"/>\n"
                  "</root>\n");
    VarContainer reloaded;
    ASSERT_EQ(reloaded.Load(dir / "out.xml"), 1);
    EXPECT_EQ(reloaded.GetInt("Windowed"), 2);
    EXPECT_STREQ(reloaded.GetText("note Zoom"), "a & b");
}

TEST_F(VarContainerTest, OnlyShortKeysSaveAnEmptyRoot) {
    store.Add("Windowed", "1");
    ASSERT_EQ(store.Save(dir / "out.xml"), 1);
    // Only prefixed keys produce items, so a short key alone saves an empty root element.
    EXPECT_EQ(ReadFile(dir / "out.xml"), std::string(kHeader) + "<root/>\n");
}

TEST_F(VarContainerTest, SaveReplacesTheFileWhole) {
    // The old file is longer than the new output, so any tail left over from writing in place
    // would show in the comparison.
    WriteFile(dir / "out.xml", std::string(5000, 'x'));
    store.Add("value A", "1");
    ASSERT_EQ(store.Save(dir / "out.xml"), 1);
    EXPECT_EQ(ReadFile(dir / "out.xml"),
              std::string(kHeader) + "<root>\n    <item name=\"A\" value=\"1\"/>\n</root>\n");
}

}  // namespace
}  // namespace zarn
