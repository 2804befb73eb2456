/*
 * Keeps key-text entries in a locked ordered map and moves them to and from XML. Load turns each
 * named item under the first top-level root element into one entry per attribute. Save regroups
 * entries whose key holds a space back into items. Duplicate keys are refused with a report, not
 * overwritten, so replacing a value goes through Remove and then Add, as SetInt does.
 */
#include "store/var_container.h"

#include <tinyxml2.h>

#include <climits>
#include <cstdlib>

#include "platform/file_contents.h"
#include "util/report_error.h"

namespace zarn {
namespace {

// Matches ".xml" anywhere in the path, so "a.xml.bak" also passes.
bool HasXmlExtension(const std::string& path) {
    return path.find(".xml") != std::string::npos;
}

const tinyxml2::XMLElement* FindRoot(const tinyxml2::XMLDocument& document) {
    for (const tinyxml2::XMLElement* element = document.FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        if (std::string_view(element->Name()) == "root") return element;
    }
    return nullptr;
}

tinyxml2::XMLElement* FindItem(tinyxml2::XMLElement* root, const std::string& name) {
    for (tinyxml2::XMLElement* item = root->FirstChildElement(); item != nullptr;
         item = item->NextSiblingElement()) {
        const char* itemName = item->Attribute("name");
        if (itemName != nullptr && name == itemName) return item;
    }
    return nullptr;
}

// Leading white space, an optional sign, digits up to the first other character;
// clamped to the 32-bit range.
int32_t ParseClamped(const std::string& text) {
    // Worked: "-12abc" parses to -12, "x" to 0, and "99999999999" clamps to INT32_MAX.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

int VarContainer::Load(const std::string& path) {
    if (!HasXmlExtension(path)) return 0;
    tinyxml2::XMLDocument document;
    if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) return 0;
    const tinyxml2::XMLElement* root = FindRoot(document);
    // A root with no child elements counts as a failed load and returns 0, like a missing or
    // unparsable file.
    if (root == nullptr || root->FirstChildElement() == nullptr) return 0;
    for (const tinyxml2::XMLElement* item = root->FirstChildElement(); item != nullptr;
         item = item->NextSiblingElement()) {
        const char* name = item->Attribute("name");
        if (name == nullptr) continue;  // an item without a name gives no keys
        for (const tinyxml2::XMLAttribute* attribute = item->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string attributeName = attribute->Name();
            // For <item name="hp" value="10"/> this adds "name hp" = "hp", "value hp" = "10" and
            // "hp" = "10"; keys already present, as after a second load, are reported and keep
            // their old text.
            Add(attributeName + " " + name, attribute->Value());
            if (attributeName == "value") Add(name, attribute->Value());
        }
    }
    return 1;
}

int VarContainer::Save(const std::string& path) {
    if (!HasXmlExtension(path)) return 0;
    tinyxml2::XMLDocument document;
    document.InsertEndChild(document.NewDeclaration(R"(xml version="1.0" encoding="UTF-8")"));
    tinyxml2::XMLElement* root = document.NewElement("root");
    {
        std::lock_guard guard(lock_);
        // Map key order decides the order items are created in; "value my item" splits at its
        // first space into attribute value of the item "my item".
        for (const auto& [key, value] : entries_) {
            const size_t space = key.find(' ');
            if (space == std::string::npos) continue;  // short keys come from "value"
            const std::string name = key.substr(space + 1);
            tinyxml2::XMLElement* item = FindItem(root, name);
            if (item == nullptr) {
                item = root->InsertNewChildElement("item");
                item->SetAttribute("name", name.c_str());
            }
            // Entries without a space are never written, so text stored only under a short key, as
            // by SetInt("hp", 5), does not reach the file.
            item->SetAttribute(key.substr(0, space).c_str(), value.c_str());
        }
    }
    document.InsertEndChild(root);
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    // A crash while saving must never leave a truncated settings file.
    platform::WriteFileAtomically(path, std::string_view(printer.CStr(), printer.CStrSize() - 1));
    return 1;
}

int VarContainer::Add(const std::string& key, const std::string& value) {
    std::lock_guard guard(lock_);
    // A duplicate is refused: the report is shown with the lock held, and the stored text stays.
    if (entries_.contains(key)) {
        ReportError("Couldn't add <%s> twice to var_container", key);
        return 0;
    }
    entries_.emplace(key, value);
    return 1;
}

const char* VarContainer::GetText(const std::string& key) {
    std::lock_guard guard(lock_);
    const auto entry = entries_.find(key);
    if (entry == entries_.end()) {
        ReportError("Couldn't find <%s> in var_container", key);
        return nullptr;
    }
    return entry->second.c_str();
}

int32_t VarContainer::GetInt(const std::string& key) {
    const char* text = GetText(key);
    if (text == nullptr) return 0;
    std::string_view trimmed(text);
    // Only blanks are trimmed; an all-blank text ends up empty and parses to 0, as a missing key
    // does.
    trimmed.remove_prefix(std::min(trimmed.find_first_not_of(' '), trimmed.size()));
    trimmed.remove_suffix(trimmed.size() - (trimmed.find_last_not_of(' ') + 1));
    return ParseClamped(std::string(trimmed));
}

int VarContainer::SetInt(const std::string& key, int32_t number) {
    // Returns 1 when an old value was replaced and 0 when the key is new; SetInt("hp", -3) stores
    // the text "-3".
    const int existed = Remove(key);
    Add(key, std::to_string(number));
    return existed;
}

int VarContainer::Remove(const std::string& key) {
    std::lock_guard guard(lock_);
    return entries_.erase(key) > 0 ? 1 : 0;
}

}  // namespace zarn
