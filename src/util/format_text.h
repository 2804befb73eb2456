#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace zarn {

// One argument of a printf-style text: a string, an integer or a floating-point number.
class FormatArg {
  public:
    enum class Kind { kString, kInteger, kDouble };

    FormatArg(const char* text) : kind_(Kind::kString), text_(text != nullptr ? text : "") {}
    FormatArg(const std::string& text) : kind_(Kind::kString), text_(text) {}
    FormatArg(std::string_view text) : kind_(Kind::kString), text_(text) {}
    template <typename Integer>
    requires std::is_integral_v<Integer> FormatArg(Integer value)
        : kind_(Kind::kInteger), integer_(static_cast<int64_t>(value)), wide_(sizeof value > 4) {}
    FormatArg(double value) : kind_(Kind::kDouble), double_(value) {}

    Kind GetKind() const { return kind_; }
    const std::string& Text() const { return text_; }
    int64_t Integer() const { return integer_; }
    // The value as an unsigned conversion sees it: 32-bit arguments wrap at 2^32.
    uint64_t Unsigned() const {
        return wide_ ? static_cast<uint64_t>(integer_) : static_cast<uint32_t>(integer_);
    }
    double Double() const { return double_; }

  private:
    Kind kind_;
    std::string text_;
    int64_t integer_ = 0;
    bool wide_ = false;
    double double_ = 0;
};

// Formats a printf-style text whose conversions come from data (the text table).
// Each conversion is checked against the kind of its argument first; a text that
// asks for more arguments than given, for another kind, or for %n, %p or '*' is
// returned as it stands. Fewer conversions than arguments is fine. Thread-safe.
std::string FormatText(std::string_view format, std::span<const FormatArg> args);

template <typename... Args>
std::string Format(std::string_view format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg("")};
    return FormatText(format, std::span(list, sizeof...(Args)));
}

// Cuts `text` to at most `maxBytes` without splitting a UTF-8 sequence.
void CutUtf8(std::string& text, size_t maxBytes);

}  // namespace zarn
