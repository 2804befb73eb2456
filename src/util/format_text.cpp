/*
 * Renders printf-style formats taken from data so that no conversion reads an argument of the
 * wrong type. FormatText walks the format, copies plain characters and turns "%%" into '%'. For
 * each other conversion, ParseConversion splits it, KindOf checks it against the next argument,
 * and PrintOne rebuilds a spec that snprintf accepts with that argument's C type. CutUtf8 shortens
 * text on a UTF-8 boundary.
 */
#include "util/format_text.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace zarn {
namespace {

// One "%..." conversion of a format: its flags, width and precision as written,
// and the conversion character.
struct Conversion {
    std::string prefix;  // '%', flags, width, precision; length modifiers dropped
    char type = 0;
    size_t length = 0;  // characters in the format
};

// Example: at "%5.2lf" the prefix becomes "%5.2", the 'l' is skipped, the type is 'f' and the
// length is 6; a '%' followed only by flags or modifiers up to the end gives nullopt.
std::optional<Conversion> ParseConversion(std::string_view format, size_t at) {
    Conversion conversion;
    size_t i = at + 1;
    conversion.prefix = "%";
    while (i < format.size() && std::strchr("-+ #0123456789.", format[i]) != nullptr) {
        conversion.prefix.push_back(format[i++]);
    }
    while (i < format.size() && std::strchr("hlLqjzt", format[i]) != nullptr) ++i;
    if (i >= format.size()) return std::nullopt;
    conversion.type = format[i];
    conversion.length = i + 1 - at;
    return conversion;
}

std::optional<FormatArg::Kind> KindOf(char type) {
    if (std::strchr("diuoxXc", type) != nullptr) return FormatArg::Kind::kInteger;
    if (std::strchr("fFeEgGaA", type) != nullptr) return FormatArg::Kind::kDouble;
    if (type == 's') return FormatArg::Kind::kString;
    return std::nullopt;  // %n, %p, '*' and unknown conversions are never formatted
}

template <typename Value>
std::string Print(const std::string& spec, Value value) {
    // The first call only measures; the second writes into a buffer one byte larger, for the
    // terminator.
    const int needed = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (needed <= 0) return {};
    std::vector<char> buffer(static_cast<size_t>(needed) + 1);
    std::snprintf(buffer.data(), buffer.size(), spec.c_str(), value);
    return std::string(buffer.data(), static_cast<size_t>(needed));
}

std::string PrintOne(const Conversion& conversion, const FormatArg& arg) {
    const char type = conversion.type;
    switch (arg.GetKind()) {
        case FormatArg::Kind::kString:
            return Print(conversion.prefix + "s", arg.Text().c_str());
        case FormatArg::Kind::kDouble:
            return Print(conversion.prefix + type, arg.Double());
        case FormatArg::Kind::kInteger:
            // Integers always go through long long specs, so the written length modifier never has
            // to match the argument's width; for %u, %x and %o an int of -1 prints as 4294967295,
            // because Unsigned wraps 32-bit arguments.
            if (type == 'c') return Print(conversion.prefix + "c", static_cast<int>(arg.Integer()));
            if (type == 'd' || type == 'i') return Print(conversion.prefix + "lld", arg.Integer());
            return Print(conversion.prefix + "ll" + type,
                         static_cast<unsigned long long>(arg.Unsigned()));
    }
    return {};
}

}  // namespace

std::string FormatText(std::string_view format, std::span<const FormatArg> args) {
    std::string result;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            result.push_back(format[i]);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            result.push_back('%');
            ++i;
            continue;
        }
        const std::optional<Conversion> conversion = ParseConversion(format, i);
        // A failed parse, running out of arguments or a kind mismatch returns the whole format as
        // given, with no conversion done.
        if (!conversion || next >= args.size() ||
            KindOf(conversion->type) != args[next].GetKind()) {
            return std::string(format);
        }
        result += PrintOne(*conversion, args[next++]);
        // Skips the conversion's remaining characters; the loop's own increment covers the last
        // one.
        i += conversion->length - 1;
    }
    return result;
}

void CutUtf8(std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return;
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
}

}  // namespace zarn
