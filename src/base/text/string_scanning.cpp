// Numbers out of a text. The C library's scanner needs a terminator, follows the host's locale and
// differs between systems, so these read the same forms without it.
#include "base/text/string_view.h"

#include "base/text/units.h"

#include <charconv>
#include <cmath>

namespace Kestrova {

using namespace Text;

namespace {

constexpr int kDecimal = 10;
constexpr int kHexadecimal = 16;
constexpr int kBitsPerHexDigit = 4;

/// Takes white space and a sign off the front of `text`. True for a minus.
bool takeSign(std::string_view& text) {
    while (isSpace(unitAt(text, 0)))
        text.remove_prefix(1);
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    return negative;
}

/// Takes "0x" off the front of `text`, provided that a number in hexadecimal follows it.
bool takeHexPrefix(std::string_view& text) {
    const int32_t digit = asciiLower(unitAt(text, unitAt(text, 2) == '.' ? 3 : 2));
    if (!(text.starts_with("0x") || text.starts_with("0X")) ||
        !(isDigit(digit) || (digit >= 'a' && digit <= 'f')))
        return false;
    text.remove_prefix(2);
    return true;
}

/// The value of the digits; UINT64_MAX, and saturated, when it is larger still.
struct Magnitude {
    uint64_t value = UINT64_MAX;
    bool saturated = false;
};

std::optional<Magnitude> parseDigits(std::string_view text, int base) {
    Magnitude magnitude;
    const auto error = std::from_chars(text.data(), text.data() + text.size(), magnitude.value, base).ec;
    magnitude.saturated = error == std::errc::result_out_of_range;
    return error == std::errc::invalid_argument ? std::nullopt : std::optional(magnitude);
}

std::optional<int64_t> parseSigned(std::string_view text) {
    const bool negative = takeSign(text);
    const auto digits = parseDigits(text, kDecimal);
    if (!digits)
        return std::nullopt;
    const uint64_t magnitude = std::min(digits->value, uint64_t{INT64_MAX} + negative);
    return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

/// A minus wraps the value around, but a saturated one stays the largest, as `strtoull` has it.
template <int base>
std::optional<uint64_t> parseUnsigned(std::string_view text) {
    const bool negative = takeSign(text);
    if (base == kHexadecimal && unitAt(text, 2) != '.')
        takeHexPrefix(text);
    const auto magnitude = parseDigits(text, base);
    if (!magnitude)
        return std::nullopt;
    return negative && !magnitude->saturated ? 0 - magnitude->value : magnitude->value;
}

/// For a number that no `double` can hold: whether it is too large rather than too small.
bool isHuge(std::string_view number, bool hex) {
    const auto mantissa = number.substr(0, number.find_first_of(hex ? "pP" : "eE"));
    const auto point = static_cast<double>(std::min(mantissa.find('.'), mantissa.size()));
    const auto firstDigit = static_cast<double>(mantissa.find_first_not_of("0."));
    const auto exponent = static_cast<double>(parseSigned(slice(number, mantissa.size() + 1)).value_or(0));
    return (point - firstDigit) * (hex ? kBitsPerHexDigit : 1) + exponent > 0;
}

std::optional<double> parseFloat(std::string_view text) {
    const bool negative = takeSign(text);
    const bool hex = takeHexPrefix(text);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value,
                                              hex ? std::chars_format::hex : std::chars_format::general);
    if (error == std::errc::invalid_argument || text.starts_with('-'))
        return std::nullopt;
    if (error == std::errc::result_out_of_range)
        value = isHuge({text.data(), end}, hex) ? HUGE_VAL : 0.0;
    return negative ? -value : value;
}

FStringView tail(const FStringView& text, size_t index) {
    return readUnits(text, [index](auto units) { return head(slice(units, index), -1); });
}

template <class Number, class Parse>
bool scan(const FStringView& source, Number* out, bool scanToEnd, Parse parse) {
    const Converted<char> narrow(source);
    for (auto text = *narrow; out && !text.empty(); text.remove_prefix(1)) {
        if (const auto value = parse(text)) {
            *out = static_cast<Number>(*value);
            return true;
        }
        if (!scanToEnd)
            break;
    }
    return false;
}

} // namespace

bool FStringView::scanInt64(int64_t* out, uint32_t index, bool scanToEnd) const {
    return scan(tail(*this, index), out, scanToEnd, parseSigned);
}

bool FStringView::scanInt32(int32_t* out, uint32_t index, bool scanToEnd) const {
    return scan(tail(*this, index), out, scanToEnd, parseSigned);
}

bool FStringView::scanUInt64(uint64_t* out, uint32_t index, bool scanToEnd) const {
    return scan(tail(*this, index), out, scanToEnd, parseUnsigned<kDecimal>);
}

bool FStringView::scanUInt32(uint32_t* out, uint32_t index, bool scanToEnd) const {
    return scan(tail(*this, index), out, scanToEnd, parseUnsigned<kDecimal>);
}

bool FStringView::scanHex(uint8_t* out, uint32_t index, bool scanToEnd) const {
    return scan(tail(*this, index), out, scanToEnd, parseUnsigned<kHexadecimal>);
}

bool FStringView::scanFloat(double* out, uint32_t index, bool scanToEnd) const {
    FString copy(tail(*this, index));
    if (const int32_t comma = copy.findNext8(0, ','); comma != kNotFound)
        copy.setChar8(comma, '.');
    return scan(copy, out, scanToEnd, parseFloat);
}

bool FStringView::scanInt64(const FStringView& text, int64_t* out, bool scanToEnd) {
    return text.scanInt64(out, 0, scanToEnd);
}

bool FStringView::scanUInt64(const FStringView& text, uint64_t* out, bool scanToEnd) {
    return text.scanUInt64(out, 0, scanToEnd);
}

bool FStringView::scanHex(const FStringView& text, uint8_t* out, bool scanToEnd) {
    return text.scanHex(out, 0, scanToEnd);
}

int64_t FStringView::getTrailingNumber(int64_t defaultValue) const {
    const int32_t index = getTrailingNumberIndex();
    int64_t value = 0;
    return index != kNotFound && scanInt64(&value, index, false) ? value : defaultValue;
}

int32_t FStringView::getTrailingNumberIndex(int32_t width) const {
    const int32_t end = unitCount;
    int32_t index = end;
    while (index > 0 && isDigitAt(index - 1))
        --index;
    return index < end && (width == 0 || width == end - index) ? index : kNotFound;
}

} // namespace Kestrova
