#include "base/text/format.h"

#include "base/text/units.h"

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>

namespace Kestrova::Text {
namespace {

constexpr int32_t kNoPrecision = -1;
constexpr int32_t kDefaultPrecision = 6;
constexpr int32_t kMaxDecimals = 1100; // Every `double` is exact in fewer.

enum class Size { plain, byte, half, longInteger, bits64, longDouble };

constexpr struct {
    std::string_view name;
    Size size;
} kSizes[] = {{"hh", Size::byte},       {"h", Size::half},     {"ll", Size::bits64}, {"l", Size::longInteger},
              {"w", Size::longInteger}, {"I64", Size::bits64}, {"I32", Size::plain}, {"I", Size::bits64},
              {"j", Size::bits64},      {"z", Size::bits64},   {"t", Size::bits64},  {"L", Size::longDouble}};
static_assert(sizeof(size_t) == sizeof(int64_t));

/// What stands between a percent sign and the end of its conversion.
struct Directive {
    bool leftAligned = false;
    bool zeroPadded = false;
    bool alternate = false;
    std::string_view positiveSign;
    size_t width = 0;
    int32_t precision = kNoPrecision;
    Size size = Size::plain;
    int32_t conversion = 0; ///< In lower case.
    bool upperCase = false;
};

/// The digits of a number without its sign, in lower case.
class Digits {
public:
    Digits() = default;

    /// Takes what `std::to_chars` takes.
    template <class... Arguments>
    explicit Digits(Arguments... arguments) {
        length = std::to_chars(text.data(), text.data() + text.size(), arguments...).ptr - text.data();
    }

    std::string_view view() const { return {text.data(), length}; }

    void ensurePoint() {
        if (view().find('.') != view().npos)
            return;
        const size_t place = std::min(view().find(view().find('p') != view().npos ? 'p' : 'e'), length);
        std::shift_right(text.begin() + place, text.begin() + ++length, 1);
        text[place] = '.';
    }

private:
    std::array<char, DBL_MAX_10_EXP + kMaxDecimals + sizeof("0.e+000")> text;
    size_t length = 0;
};

/// "%#g": the choice of "%g" between the two notations, but with its trailing zeros.
Digits generalWithZeros(double value, int32_t significant) {
    constexpr int32_t kSmallestFixedExponent = -4;
    const Digits scientific(value, std::chars_format::scientific, significant - 1);
    int32_t exponent = 0;
    FStringView(scientific.view()).scanInt32(&exponent, static_cast<uint32_t>(scientific.view().find('e')));
    if (exponent < kSmallestFixedExponent || exponent >= significant)
        return scientific;
    return Digits(value, std::chars_format::fixed, significant - 1 - exponent);
}

Digits digitsOf(double value, const Directive& directive) {
    using Notation = std::chars_format;
    const bool given = directive.precision != kNoPrecision;
    const int32_t precision = given ? std::min(directive.precision, kMaxDecimals) : kDefaultPrecision;
    switch (directive.conversion) {
    case 'a': return given ? Digits(value, Notation::hex, precision) : Digits(value, Notation::hex);
    case 'e': return Digits(value, Notation::scientific, precision);
    case 'f': return Digits(value, Notation::fixed, precision);
    default:
        return directive.alternate ? generalWithZeros(value, std::max(precision, 1))
                                   : Digits(value, Notation::general, precision);
    }
}

template <class Unit>
class Formatter {
public:
    Formatter(Unit* buffer, size_t maxLength, const Unit* text, va_list list)
        : out(buffer), room(std::min<size_t>(maxLength, INT32_MAX)), format(terminated(text)) {
        va_copy(arguments, list);
    }
    Formatter(const Formatter&) = delete;
    ~Formatter() { va_end(arguments); }

    int32_t run() {
        bool sound = true;
        while (sound && !format.empty()) {
            if (take("%%"))
                put('%');
            else if (take("%"))
                sound = putArgument(takeDirective());
            else
                put(takeUnit());
        }
        out[length] = 0;
        return sound ? static_cast<int32_t>(length) : -1;
    }

private:
    // Reading the format

    Unit takeUnit() {
        const Unit unit = unitAt(format, 0);
        format = slice(format, 1);
        return unit;
    }

    bool take(std::string_view word) {
        if (!std::ranges::equal(format.substr(0, word.size()), word))
            return false;
        format.remove_prefix(word.size());
        return true;
    }

    bool takeFlag(Directive& directive) {
        switch (unitAt(format, 0)) {
        case '-': directive.leftAligned = true; break;
        case '0': directive.zeroPadded = true; break;
        case '#': directive.alternate = true; break;
        case '+': directive.positiveSign = "+"; break;
        case ' ': directive.positiveSign = directive.positiveSign == "+" ? "+" : " "; break;
        default: return false;
        }
        takeUnit();
        return true;
    }

    int64_t takeCount() {
        if (take("*"))
            return va_arg(arguments, int);
        int64_t count = 0;
        while (isDigit(unitAt(format, 0)))
            count = std::min<int64_t>(count * 10 + (takeUnit() - '0'), INT32_MAX);
        return count;
    }

    Size takeSize() {
        for (const auto& [name, size] : kSizes)
            if (take(name))
                return size;
        return Size::plain;
    }

    Directive takeDirective() {
        Directive directive;
        while (takeFlag(directive)) {
        }
        const int64_t width = takeCount();
        directive.leftAligned |= width < 0;
        directive.width = std::abs(width);
        if (take("."))
            directive.precision = static_cast<int32_t>(std::max<int64_t>(takeCount(), kNoPrecision));
        directive.size = takeSize();
        const Unit conversion = takeUnit();
        directive.conversion = asciiLower(conversion);
        directive.upperCase = directive.conversion != conversion;
        return directive;
    }

    // Reading the arguments

    int64_t takeSigned(Size size) {
        switch (size) {
        case Size::byte: return static_cast<int8_t>(va_arg(arguments, int));
        case Size::half: return static_cast<int16_t>(va_arg(arguments, int));
        case Size::longInteger: return va_arg(arguments, long);
        case Size::bits64: return va_arg(arguments, int64_t);
        default: return va_arg(arguments, int);
        }
    }

    uint64_t takeUnsigned(Size size) {
        const int64_t value = takeSigned(size);
        switch (size) {
        case Size::byte: return static_cast<uint8_t>(value);
        case Size::half: return static_cast<uint16_t>(value);
        case Size::longInteger: return static_cast<unsigned long>(value);
        case Size::bits64: return value;
        default: return static_cast<unsigned>(value);
        }
    }

    // Writing

    void put(int32_t unit, size_t count = 1) {
        count = std::min(count, room - length);
        std::fill_n(out + length, count, static_cast<Unit>(unit));
        length += count;
    }

    /// Writes `prefix`, `zeros` zeros and `body`, padded to the directive's width.
    template <class Character>
    void putField(const Directive& directive, std::string_view prefix, size_t zeros, Units<Character> body) {
        const size_t padding =
            directive.width - std::min(directive.width, prefix.size() + zeros + body.size());
        const size_t before = directive.leftAligned ? 0 : padding;
        const auto putAll = [&](auto text) {
            for (const int32_t unit : text)
                put(directive.upperCase ? asciiUpper(unit) : unit);
        };
        put(' ', directive.zeroPadded ? 0 : before);
        putAll(prefix);
        put('0', zeros + (directive.zeroPadded ? before : 0));
        putAll(body);
        put(' ', padding - before);
    }

    void putInteger(Directive directive, std::string_view prefix, uint64_t value, int base) {
        const Digits digits = value == 0 && directive.precision == 0 ? Digits() : Digits(value, base);
        size_t zeros = std::max<int64_t>(directive.precision - std::ssize(digits.view()), 0);
        if (directive.alternate && directive.conversion == 'o' && digits.view() != "0")
            zeros = std::max<size_t>(zeros, 1);
        directive.zeroPadded &= directive.precision == kNoPrecision;
        putField(directive, prefix, zeros, digits.view());
    }

    void putSigned(const Directive& directive) {
        const int64_t value = takeSigned(directive.size);
        const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : value;
        putInteger(directive, value < 0 ? "-" : directive.positiveSign, magnitude, 10);
    }

    void putUnsigned(const Directive& directive, int base) {
        const uint64_t value = takeUnsigned(directive.size);
        putInteger(directive, directive.alternate && base == 16 && value != 0 ? "0x" : "", value, base);
    }

    void putPointer(Directive directive) {
        directive.precision = 2 * sizeof(void*);
        directive.upperCase = true;
        putInteger(directive, "", reinterpret_cast<uintptr_t>(va_arg(arguments, void*)), 16);
    }

    void putFloat(Directive directive) {
        const double value = directive.size == Size::longDouble
                                 ? static_cast<double>(va_arg(arguments, long double))
                                 : va_arg(arguments, double);
        const auto sign = std::signbit(value) ? "-" : directive.positiveSign;
        if (!std::isfinite(value)) {
            directive.zeroPadded = false;
            return putField<char>(directive, sign, 0, std::isnan(value) ? "nan" : "inf");
        }
        Digits digits = digitsOf(std::abs(value), directive);
        if (directive.alternate)
            digits.ensurePoint();
        char prefix[sizeof("-0x")] = {};
        sign.copy(prefix, sign.size());
        std::string_view(directive.conversion == 'a' ? "0x" : "").copy(prefix + sign.size(), 2);
        putField(directive, prefix, 0, digits.view());
    }

    template <class Character>
    bool putText(Directive directive) {
        Character character = 0;
        FStringView argument = "(null)";
        if (directive.conversion == 'c') {
            character = static_cast<Character>(va_arg(arguments, int));
            argument = FStringView(&character, 1);
        } else if (const auto* text = va_arg(arguments, const Character*)) {
            argument = terminated(text, limitOf(directive.precision));
        }
        const Converted<Unit> converted(argument);
        directive.upperCase = false;
        putField(directive, "", 0, *converted);
        return static_cast<bool>(converted);
    }

    static bool takesWideText(const Directive& directive) {
        if (directive.size == Size::plain)
            return kIsWide<Unit> != directive.upperCase;
        return directive.size == Size::longInteger;
    }

    bool putArgument(const Directive& directive) {
        if (directive.upperCase &&
            std::string_view("xaefgcs").find(directive.conversion) == std::string_view::npos)
            return false;
        switch (directive.conversion) {
        case 'd':
        case 'i': putSigned(directive); return true;
        case 'o': putUnsigned(directive, 8); return true;
        case 'u': putUnsigned(directive, 10); return true;
        case 'x': putUnsigned(directive, 16); return true;
        case 'p': putPointer(directive); return true;
        case 'a':
        case 'e':
        case 'f':
        case 'g': putFloat(directive); return true;
        case 'c':
        case 's': return takesWideText(directive) ? putText<char16_t>(directive) : putText<char>(directive);
        default: return false;
        }
    }

    Unit* const out;
    const size_t room;
    size_t length = 0;
    Units<Unit> format; ///< What is still to be read.
    va_list arguments;
};

} // namespace

int32_t formatInto(char* out, size_t maxLength, const char* format, va_list arguments) {
    return Formatter<char>(out, maxLength, format, arguments).run();
}

int32_t formatInto(char16_t* out, size_t maxLength, const char16_t* format, va_list arguments) {
    return Formatter<char16_t>(out, maxLength, format, arguments).run();
}

} // namespace Kestrova::Text
