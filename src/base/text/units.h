// What lets the string operations be written once for both widths. Private to this folder.
#pragma once

#include "base/text/string.h"

#include <algorithm>
#include <optional>
#include <type_traits>

namespace Kestrova::Text {

template <class Unit>
using Units = std::basic_string_view<Unit>;

template <class Unit>
inline constexpr bool kIsWide = std::is_same_v<Unit, char16_t>;

inline constexpr int32_t kNotFound = -1;

/// A count as a size: below 0 it sets no limit.
constexpr size_t limitOf(int32_t count) {
    return count < 0 ? SIZE_MAX : static_cast<size_t>(count);
}

// Classes of units, within ASCII

constexpr bool isAsciiUnit(int32_t unit) {
    constexpr int32_t kLastAscii = 0x7F;
    return unit >= 0 && unit <= kLastAscii;
}

constexpr bool isDigit(int32_t unit) {
    return unit >= '0' && unit <= '9';
}

constexpr int32_t asciiLower(int32_t unit) {
    return unit >= 'A' && unit <= 'Z' ? unit - 'A' + 'a' : unit;
}

constexpr int32_t asciiUpper(int32_t unit) {
    return unit >= 'a' && unit <= 'z' ? unit - 'a' + 'A' : unit;
}

constexpr bool isLetter(int32_t unit) {
    return asciiLower(unit) != asciiUpper(unit);
}

constexpr bool isSpace(int32_t unit) {
    return unit == ' ' || (unit >= '\t' && unit <= '\r');
}

/// ASCII letters do not ask the system, so no language's rules can come into them.
template <class Unit>
Unit lower(Unit unit) {
    return isLetter(unit) ? static_cast<Unit>(asciiLower(unit)) : Platform::toLower(unit);
}

template <class Unit>
Unit upper(Unit unit) {
    return isLetter(unit) ? static_cast<Unit>(asciiUpper(unit)) : Platform::toUpper(unit);
}

template <class Unit>
bool isSameCharacter(Unit a, Unit b, CompareMode mode) {
    return a == b || (mode != CompareMode::caseSensitive && lower(a) == lower(b));
}

// Pieces of a text. All of them stop at its end.

/// Past the end stands the zero of a terminator.
template <class Unit>
Unit unitAt(Units<Unit> text, size_t index) {
    return index < text.size() ? text[index] : 0;
}

template <class Unit>
Units<Unit> slice(Units<Unit> text, size_t index, size_t count = SIZE_MAX) {
    return text.substr(std::min(index, text.size()), count);
}

/// The units before the first zero, looking at no more than `limit` of them.
template <class Unit>
Units<Unit> terminated(const Unit* text, size_t limit = SIZE_MAX) {
    size_t length = 0;
    while (text && length < limit && text[length] != 0)
        ++length;
    return {text, length};
}

/// Calls `read` with the text as `Units` of its own width.
template <class Read>
auto readUnits(const FStringView& text, Read read) {
    return text.isWide() ? read(text.view16()) : read(text.view8());
}

/// What an operation uses of its argument: at most `n` units, and none past a zero.
inline FStringView head(const FStringView& text, int32_t n) {
    return readUnits(text, [n](auto units) {
        return FStringView(terminated(units.data(), std::min(units.size(), limitOf(n))));
    });
}

/// Orders two texts as `strncmp` does. Unless one of them ends, the answer is the difference of two units.
template <class Unit>
int32_t compareUnits(Units<Unit> a, Units<Unit> b, CompareMode mode, size_t limit = SIZE_MAX) {
    const auto fold = [mode](std::make_unsigned_t<Unit> unit) -> int32_t {
        return mode == CompareMode::caseSensitive ? unit : asciiLower(unit);
    };
    for (size_t i = 0; i < limit; ++i) {
        const int32_t x = fold(unitAt(a, i));
        const int32_t y = fold(unitAt(b, i));
        if (x == 0 || y == 0)
            return (x != 0) - (y != 0);
        if (x != y)
            return x - y;
    }
    return 0;
}

// From one width to the other

/// The one unit of type `To` that stands for the same character, if there is one.
template <class To, class From>
std::optional<To> convertUnit(From unit) {
    if constexpr (std::is_same_v<To, From>) {
        return unit;
    } else if constexpr (kIsWide<To>) {
        To result;
        const bool converted = Platform::multiByteToWide(kAnsiCodePage, {&unit, 1}, {&result, 1}) == 1;
        return converted ? std::optional(result) : std::nullopt;
    } else {
        // The way back tells a real question mark from one that stands in for a missing character.
        To result;
        const bool converted = Platform::wideToMultiByte(kAnsiCodePage, {&unit, 1}, {&result, 1}) == 1;
        return converted && convertUnit<From>(result) == unit ? std::optional(result) : std::nullopt;
    }
}

/// A text in the width of `Unit`: borrowed when it has that width, else a converted copy.
template <class Unit>
class Converted {
public:
    explicit Converted(const FStringView& text) {
        const bool borrowed = text.isWide() == kIsWide<Unit>;
        valid = borrowed || (copy.assign(text) && (kIsWide<Unit> ? copy.ensureWide() : copy.toMultiByte()));
        const FStringView& source = borrowed ? text : copy;
        if constexpr (kIsWide<Unit>)
            result = source.view16();
        else
            result = source.view8();
    }
    Converted(const Converted&) = delete;
    Converted& operator=(const Converted&) = delete;

    /// False when the conversion failed, which leaves the text empty.
    explicit operator bool() const { return valid; }
    Units<Unit> operator*() const { return result; }
    const Units<Unit>* operator->() const { return &result; }

private:
    FString copy;
    Units<Unit> result;
    bool valid;
};

/// Calls `read` with both texts `Converted` to one width, which is narrow only if both are.
template <class Read>
auto inCommonWidth(const FStringView& a, const FStringView& b, Read read) {
    return a.isWide() || b.isWide() ? read(Converted<char16_t>(a), Converted<char16_t>(b))
                                    : read(Converted<char>(a), Converted<char>(b));
}

} // namespace Kestrova::Text
