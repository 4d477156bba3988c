// Strings made from formats and numbers.
#include "base/text/string.h"

#include "base/text/format.h"
#include "base/text/units.h"

#include <cmath>

namespace Kestrova {

using namespace Text;

namespace {

template <class Unit>
constexpr size_t kMaxFormattedLength = kIsWide<Unit> ? 4095 : 4094;

constexpr double kTwoToThe63 = 0x1p63;
constexpr double kDigitsOfDouble = 16;
constexpr uint32_t kMaxNumberWidth = 32;

/// False, leaving `target` as it is, for a faulty format and when memory runs out.
template <class Unit>
bool assignFormatted(FString& target, const Unit* format, va_list arguments) {
    Unit buffer[kMaxFormattedLength<Unit> + 1];
    return formatInto(buffer, kMaxFormattedLength<Unit>, format, arguments) >= 0 && target.assign(buffer);
}

template <class Unit>
bool assignPrinted(FString& target, const Unit* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const bool assigned = assignFormatted(target, format, arguments);
    va_end(arguments);
    return assigned;
}

/// No more decimals than would fill the digits that a `double` has. A negative precision counts as huge.
int32_t cappedPrecision(int32_t precision, double value) {
    const double logarithm = std::log10(std::abs(value));
    const double cap = kDigitsOfDouble - (std::abs(value) >= 1 ? logarithm : 1 - logarithm);
    return cap >= 0 ? static_cast<int32_t>(std::min(limitOf(precision), static_cast<size_t>(cap)))
                    : precision;
}

/// Without trailing zeros. Empty when memory runs out.
FString withDecimals(int32_t precision, double value) {
    FString text;
    text.printf8("%.*f", precision, value);
    if (const std::string_view digits = text.view8(); digits.find('.') != digits.npos) {
        const auto last = static_cast<uint32_t>(digits.find_last_not_of('0'));
        text.remove(digits[last] == '.' ? last : last + 1);
    }
    return text;
}

} // namespace

FString& FString::vprintf8(const char* format, va_list arguments) {
    assignFormatted(*this, format, arguments);
    return *this;
}

FString& FString::vprintf16(const char16_t* format, va_list arguments) {
    assignFormatted(*this, format, arguments);
    return *this;
}

FString& FString::printf8(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vprintf8(format, arguments);
    va_end(arguments);
    return *this;
}

FString& FString::printf16(const char16_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vprintf16(format, arguments);
    va_end(arguments);
    return *this;
}

int32_t FString::formatWide(char16_t* buffer, const char16_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int32_t written = buffer ? formatInto(buffer, SIZE_MAX, format, arguments) : -1;
    va_end(arguments);
    return written;
}

FString& FString::fromInt64(int64_t value) {
    assignInt64(value);
    return *this;
}

FString& FString::fromDouble(int32_t precision, double value) {
    assignDouble(precision, value);
    return *this;
}

bool FString::assignInt64(int64_t value) {
    return wide ? assignPrinted(*this, u"%I64d", value) : assignPrinted(*this, "%I64d", value);
}

bool FString::assignDouble(int32_t precision, double value) {
    const bool fitsInteger = value >= -kTwoToThe63 && value < kTwoToThe63;
    if (fitsInteger && (precision == 0 || value == std::trunc(value)))
        return assignInt64(static_cast<int64_t>(value));

    FString text = withDecimals(cappedPrecision(precision, value), value);
    // The cap also counts the zeros that lead a small value, and can leave nothing else of it.
    if (text.view8() == "0" || text.view8() == "-0")
        text = withDecimals(precision, value);
    if (text.isEmpty() || (wide && !text.ensureWide()))
        return false;
    take(text);
    return true;
}

bool FString::incrementTrailingNumber(uint32_t width, char16_t separator, uint32_t minNumber,
                                      bool keepNumber) {
    FString stem;
    if (width > kMaxNumberWidth || !stem.assign(*this) || !stem.ensureWide())
        return false;

    uint64_t number = 1;
    if (const int32_t digits = stem.getTrailingNumberIndex(); digits != kNotFound) {
        number = static_cast<uint64_t>(stem.getTrailingNumber()) + !keepNumber;
        const bool separated = separator != 0 && digits > 0 && stem.charAtEquals16(digits - 1, separator);
        stem.remove(digits - separated);
    }

    char16_t suffix[kMaxNumberWidth + 1];
    formatWide(suffix, u"%0*u", width, static_cast<uint32_t>(std::max<uint64_t>(number, minNumber)));
    if ((!stem.isEmpty() && !stem.appendChars16(separator)) || !stem.append16(suffix))
        return false;
    take(stem);
    return true;
}

} // namespace Kestrova
