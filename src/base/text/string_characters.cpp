// The edits that go unit by unit: sets and classes of characters, single units and case.
#include "base/text/string.h"

#include "base/text/units.h"

namespace Kestrova {

using namespace Text;

namespace {

using Kind = Platform::CharacterKind;

/// A byte beyond ASCII is no letter: it may be only a piece of a character.
template <class Unit>
Kind kindOfUnit(Unit unit) {
    if (isLetter(unit))
        return Kind::letter;
    if (isDigit(unit))
        return Kind::digit;
    if (isSpace(unit))
        return Kind::whiteSpace;
    return kIsWide<Unit> && !isAsciiUnit(unit) ? Platform::kindOf(static_cast<char16_t>(unit)) : Kind::other;
}

template <class Unit>
bool isOfClass(Unit unit, CharClass charClass) {
    const Kind kind = kindOfUnit(unit);
    switch (charClass) {
    case CharClass::whiteSpace: return kind == Kind::whiteSpace;
    case CharClass::notLetterOrDigit: return kind != Kind::letter && kind != Kind::digit;
    case CharClass::notLetter: return kind != Kind::letter;
    }
    return false;
}

/// Whether `set` has a unit that stands for the same character as `unit`.
template <class Unit>
bool isAmong(Unit unit, const FString& set) {
    return readUnits(set, [unit]<class Member>(Units<Member> members) {
        const auto wanted = convertUnit<Member>(unit);
        return wanted && members.find(*wanted) != members.npos;
    });
}

/// A set is used as a copy, for it may lie in the string that is about to change.
bool copySet(FString& set, const FStringView& chars, bool forWideString) {
    return set.assign(chars) && (!forWideString || set.ensureWide());
}

} // namespace

// Sets and classes

template <class Character>
bool FString::replaceChars(const Character* chars, Character replacement) {
    FString set;
    if (!copySet(set, chars, wide))
        return false;
    return editUnits([&]<class Unit>(std::span<Unit> text) {
        const auto newUnit = convertUnit<Unit>(replacement != 0 ? replacement : Character{' '});
        if (!newUnit)
            return false;
        bool found = false;
        for (Unit& unit : text.first(terminated(text.data(), text.size()).size())) {
            if (isAmong(unit, set)) {
                unit = *newUnit;
                found = true;
            }
        }
        return found;
    });
}

bool FString::replaceChars8(const char* chars, char replacement) {
    return (!wide || replacement != 0) && replaceChars(chars, replacement);
}

bool FString::replaceChars16(const char16_t* chars, char16_t replacement) {
    return (wide || terminated(chars).size() == 1) && replaceChars(chars, replacement);
}

template <class Predicate>
void FString::removeIf(Predicate isRemoved) {
    truncate(editUnits(
        [&](auto text) { return std::remove_if(text.begin(), text.end(), isRemoved) - text.begin(); }));
}

bool FString::removeChars(const FStringView& chars) {
    if (isEmpty())
        return true;
    FString set;
    if (!copySet(set, chars, wide))
        return false;
    removeIf([&](auto unit) { return isAmong(unit, set); });
    return true;
}

bool FString::removeChars8(const char* chars) {
    return removeChars(chars);
}

bool FString::removeChars16(const char16_t* chars) {
    return removeChars(chars);
}

void FString::removeCharsOfClass(CharClass charClass) {
    removeIf([charClass](auto unit) { return isOfClass(unit, charClass); });
}

bool FString::trim(CharClass charClass) {
    const size_t kept = editUnits([charClass](auto text) {
        while (!text.empty() && isOfClass(text.back(), charClass))
            text = text.first(text.size() - 1);
        size_t leading = 0;
        while (leading < text.size() && isOfClass(text[leading], charClass))
            ++leading;
        std::shift_left(text.begin(), text.end(), leading);
        return text.size() - leading;
    });
    if (kept == unitCount)
        return false;
    truncate(kept);
    return true;
}

// Single units

template <class Character>
bool FString::setChar(uint32_t index, Character c) {
    return readUnits(*this, [&]<class Unit>(Units<Unit>) {
        const auto unit = convertUnit<Unit>(c);
        if (!unit || index > kMaxLength)
            return false;
        if (const uint32_t needed = c == 0 ? index : index + 1; needed > unitCount) {
            if (!resize(needed, wide, true))
                return false;
            unitCount = needed;
        }
        if (index < unitCount) {
            static_cast<Unit*>(units)[index] = *unit;
            if (c == 0)
                updateLength();
        }
        return true;
    });
}

bool FString::setChar8(uint32_t index, char c) {
    return setChar(index, c);
}

bool FString::setChar16(uint32_t index, char16_t c) {
    return setChar(index, c);
}

// Case

void FString::toLower() {
    for (uint32_t i = 0; i < unitCount; ++i)
        toLowerAt(i);
}

void FString::toUpper() {
    for (uint32_t i = 0; i < unitCount; ++i)
        toUpperAt(i);
}

void FString::toLowerAt(uint32_t index) {
    if (index < unitCount)
        editUnits([index](auto text) { text[index] = lower(text[index]); });
}

void FString::toUpperAt(uint32_t index) {
    if (index < unitCount)
        editUnits([index](auto text) { text[index] = upper(text[index]); });
}

char FString::toLower8(char c) {
    return lower(c);
}

char FString::toUpper8(char c) {
    return upper(c);
}

char16_t FString::toLower16(char16_t c) {
    return lower(c);
}

char16_t FString::toUpper16(char16_t c) {
    return upper(c);
}

} // namespace Kestrova
