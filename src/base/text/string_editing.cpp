// Assignment, appending, insertion, removal and replacement of runs of text.
#include "base/text/string.h"

#include "base/text/units.h"

#include <algorithm>
#include <cstring>

namespace Kestrova {

using namespace Text;

// Assignment

/// Copies every unit of `text`, zeros included.
bool FString::assignUnits(const FStringView& text) {
    FString copy; // The old block goes last, for `text` may lie in it.
    if (!copy.allocate(text.length(), text.isWide()))
        return false;
    if (!copy.isEmpty())
        std::memcpy(copy.units, text.ptr(), copy.bytesOf(copy.unitCount));
    take(copy);
    return true;
}

template <class Unit>
bool FString::assignText(const Unit* text, int32_t n, bool isTerminated) {
    if (isTerminated)
        return assign(terminated(text, limitOf(n)));
    return limitOf(n) <= kMaxLength && (isOwnBlock(text) || assignUnits(FStringView(text, n)));
}

template <class Unit>
bool FString::assignChars(Unit c, int32_t count) {
    if (!allocate(limitOf(count), kIsWide<Unit>))
        return false;
    std::fill_n(static_cast<Unit*>(units), count, c);
    return true;
}

bool FString::assign(const FStringView& other, int32_t n) {
    return isOwnBlock(other.ptr()) || assignUnits(head(other, n));
}

bool FString::assign8(const char* text, int32_t n, bool isTerminated) {
    return assignText(text, n, isTerminated);
}

bool FString::assign16(const char16_t* text, int32_t n, bool isTerminated) {
    return assignText(text, n, isTerminated);
}

bool FString::assignChars8(char c, int32_t count) {
    return assignChars(c, count);
}

bool FString::assignChars16(char16_t c, int32_t count) {
    return assignChars(c, count);
}

bool FString::fromPascal(const uint8_t* text) {
    if (text && assignUnits(FStringView(reinterpret_cast<const char*>(text + 1), text[0])))
        return true;
    resize(0, false);
    return false;
}

// The edit that the others are made of

/// Puts every unit of `text` in the place of at most `count` units at `index`, or at the end.
bool FString::splice(size_t index, size_t count, const FStringView& text) {
    if (wide && !text.isWide()) {
        const Converted<char16_t> widened(text);
        return widened && spliceSameWidth(index, count, *widened);
    }
    if (wide == text.isWide() && !holds(text.ptr()))
        return spliceSameWidth(index, count, text);

    // Editing a copy keeps the width on failure, and keeps in place a text that lies in the own block.
    FString edited;
    if (!edited.assignUnits(*this) || (text.isWide() && !edited.ensureWide()) ||
        !edited.spliceSameWidth(index, count, text))
        return false;
    take(edited);
    return true;
}

bool FString::spliceSameWidth(size_t index, size_t count, const FStringView& text) {
    const size_t oldLength = unitCount;
    index = std::min(index, oldLength);
    count = std::min(count, oldLength - index);
    const size_t added = text.length();
    const size_t newLength = oldLength - count + added;
    if (newLength > oldLength && !allocate(newLength, wide))
        return false;

    if (const size_t rest = oldLength - index - count; rest > 0)
        std::memmove(addressOf(index + added), addressOf(index + count), bytesOf(rest));
    if (added > 0)
        std::memcpy(addressOf(index), text.ptr(), bytesOf(added));
    if (newLength < oldLength)
        truncate(newLength);
    return true;
}

// Appending and insertion

bool FString::append(const FStringView& other, int32_t n) {
    if (isEmpty())
        return assign(other, n);
    return isOwnBlock(other.ptr()) || splice(unitCount, 0, head(other, n));
}

bool FString::append8(const char* text, int32_t n) {
    return append(terminated(text, limitOf(n)));
}

bool FString::append16(const char16_t* text, int32_t n) {
    return append(terminated(text, limitOf(n)));
}

bool FString::appendChars8(char c, int32_t count) {
    if (count <= 1)
        return count < 1 || c == 0 || append8(&c, 1);
    if (wide) {
        const auto widened = convertUnit<char16_t>(c);
        return widened && appendChars16(*widened, count);
    }
    FString run;
    return run.assignChars8(c, count) && splice(unitCount, 0, run);
}

bool FString::appendChars16(char16_t c, int32_t count) {
    if (count <= 1)
        return count < 1 || append16(&c, 1);
    FString run;
    return run.assignChars16(c, count) && splice(unitCount, 0, run);
}

bool FString::insertAt(uint32_t index, const FStringView& other, int32_t n) {
    return index <= unitCount && splice(index, 0, head(other, n));
}

bool FString::insertAt8(uint32_t index, const char* text, int32_t n) {
    return insertAt(index, terminated(text, limitOf(n)));
}

bool FString::insertAt16(uint32_t index, const char16_t* text, int32_t n) {
    return insertAt(index, terminated(text, limitOf(n)));
}

// Removal and replacement

FString& FString::remove(uint32_t index, int32_t n) {
    if (index < unitCount && n != 0) {
        spliceSameWidth(index, limitOf(n), "");
        updateLength();
    }
    return *this;
}

bool FString::removeSubString(const FStringView& sub, bool all) {
    if (!contains(sub))
        return false;
    // In copies of one width a position and a length count the same units, and `sub` stays in place.
    FString rest(*this);
    FString unwanted(sub);
    if (rest.isWide() != unwanted.isWide() && !(rest.ensureWide() && unwanted.ensureWide()))
        return false;

    bool removed = false;
    for (int32_t at; (all || !removed) && (at = rest.find(0, unwanted)) != kNotFound; removed = true)
        rest.remove(at, unwanted.length());
    if (!removed || (!wide && !rest.toMultiByte()))
        return false;
    take(rest);
    return true;
}

bool FString::replace(uint32_t index, int32_t count, const FStringView& text, int32_t n) {
    const bool nothingToReplace = index == unitCount || count == 0;
    return index <= unitCount && splice(index, limitOf(count), head(text, nothingToReplace ? 0 : n));
}

bool FString::replace8(uint32_t index, int32_t count, const char* text, int32_t n) {
    return text && replace(index, count, terminated(text, limitOf(n)));
}

bool FString::replace16(uint32_t index, int32_t count, const char16_t* text, int32_t n) {
    return text && replace(index, count, terminated(text, limitOf(n)));
}

int32_t FString::replaceAll(const FStringView& from, const FStringView& to, bool all, CompareMode mode) {
    if (!from.ptr() || !to.ptr())
        return 0;
    // The arguments may lie in the own block, so that stays until the end.
    return inCommonWidth(
        *this, from, [&]<class Unit>(const Converted<Unit>& text, const Converted<Unit>& old) {
            const Converted<Unit> replacement(to);
            if (!replacement)
                return 0;
            // What was put in is never searched again, so the search goes on in the old text right after
            // each match: the result is known before it is made, and made in one block.
            const FStringView source(*text);
            const auto forEachMatch = [&](auto visit) {
                int32_t count = 0;
                for (int32_t at = 0;
                     (all || count == 0) && (at = source.find(at, *old, -1, mode)) != kNotFound;
                     ++count, at += static_cast<int32_t>(old->size()))
                    visit(static_cast<size_t>(at));
                return count;
            };
            const int32_t count = forEachMatch([](size_t) {});
            const size_t newLength = text->size() - count * old->size() + count * replacement->size();
            FString edited;
            if (count == 0 || !edited.allocate(newLength, kIsWide<Unit>))
                return 0;

            Unit* out = static_cast<Unit*>(edited.units);
            size_t copied = 0;
            forEachMatch([&](size_t at) {
                out = std::copy(text->begin() + copied, text->begin() + at, out);
                out = std::copy(replacement->begin(), replacement->end(), out);
                copied = at + old->size();
            });
            std::copy(text->begin() + copied, text->end(), out);
            take(edited);
            return count;
        });
}

int32_t FString::replaceAll8(const char* from, const char* to, bool all, CompareMode mode) {
    return replaceAll(from, to, all, mode);
}

int32_t FString::replaceAll16(const char16_t* from, const char16_t* to, bool all, CompareMode mode) {
    return replaceAll(from, to, all, mode);
}

} // namespace Kestrova
