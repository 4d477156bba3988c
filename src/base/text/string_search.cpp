// Searching a text for another one, or for a character.
#include "base/text/string_view.h"

#include "base/text/units.h"

namespace Kestrova {

using namespace Text;

namespace {

// A search is a way to walk the positions of a text, given their number and a test for a match.

auto upwards(int32_t startIndex, int32_t endIndex) {
    // Returned as a closure, because the number of positions is known only once the text is read
    // in the width being searched.
    return [=](size_t positions, auto matchesAt) {
        // `endIndex` itself is still tried; below 0 it becomes SIZE_MAX, which leaves `positions`
        // as the only bound.
        for (size_t i = std::max(startIndex, 0); i < positions && i <= limitOf(endIndex); ++i)
            if (matchesAt(i))
                return static_cast<int32_t>(i);
        return kNotFound;
    };
}

auto downwards(int32_t startIndex) {
    return [=](size_t positions, auto matchesAt) {
        // `i` stands one above the position to test, since the condition lowers it before the body
        // runs: from 2 in a text of 5 units it begins at 3 and tests 2, 1, 0. The cap makes a
        // start past the end begin at the last position.
        for (size_t i = startIndex < 0 ? positions : std::min(limitOf(startIndex) + 1, positions); i-- > 0;)
            if (matchesAt(i))
                return static_cast<int32_t>(i);
        return kNotFound;
    };
}

auto downwardsFromTerminator(int32_t startIndex) {
    return [=](size_t positions, auto matchesAt) {
        // The extra position is the text's size, where `unitAt` answers 0: in a narrow "ab", an
        // 8-bit 0 searched from -1 is found at 2. An empty text finds nothing, not even its
        // terminator.
        return positions == 0 ? kNotFound : downwards(startIndex)(positions + 1, matchesAt);
    };
}

auto counting(int32_t startIndex) {
    return [=](size_t positions, auto matchesAt) {
        int32_t count = 0;
        for (size_t i = std::max(startIndex, 0); i < positions; ++i)
            count += matchesAt(i);
        return count;
    };
}

template <class Walk>
int32_t searchText(const FStringView& whole, const FStringView& part, int32_t n, CompareMode mode,
                   Walk walk) {
    return inCommonWidth(whole, part, [&](const auto& text, const auto& other) {
        const auto wanted = other->substr(0, limitOf(n));
        // Also the way out for an `n` of 0 and for a part whose conversion failed. Without it,
        // `compareUnits` with a limit of 0 would report a match at the first position tried.
        if (wanted.empty())
            return kNotFound;
        return walk(text->size(), [&](size_t i) {
            // A tail shorter than `wanted` needs no check of its own: for "abc" at 3 in "abcab",
            // the third step compares the 0 past the end with 'c' and fails.
            return compareUnits(text->substr(i), wanted, mode, wanted.size()) == 0;
        });
    });
}

template <class Character, class Walk>
int32_t searchCharacter(const FStringView& whole, Character c, CompareMode mode, Walk walk) {
    // An 8-bit zero is an empty text, which widens to no character at all.
    if (whole.isWide() && !kIsWide<Character> && c == 0)
        return kNotFound;
    return readUnits(whole, [&]<class Unit>(Units<Unit> text) {
        const auto wanted = convertUnit<Unit>(c);
        if (!wanted)
            return kNotFound;
        // `unitAt` and not plain indexing, because `downwardsFromTerminator` also passes
        // `text.size()`.
        return walk(text.size(), [&](size_t i) { return isSameCharacter(unitAt(text, i), *wanted, mode); });
    });
}

// An empty optional equals no unit, so a character that the text's width cannot hold answers
// false. An index past the end is compared as 0.
template <class Character>
bool hasCharacterAt(const FStringView& whole, uint32_t index, Character c) {
    return readUnits(
        whole, [&]<class Unit>(Units<Unit> text) { return convertUnit<Unit>(c) == unitAt(text, index); });
}

} // namespace

bool FStringView::contains(const FStringView& other, CompareMode mode) const {
    return find(0, other, -1, mode) != kNotFound;
}

int32_t FStringView::find(int32_t startIndex, const FStringView& other, int32_t n, CompareMode mode,
                          int32_t endIndex) const {
    return searchText(*this, other, n, mode, upwards(startIndex, endIndex));
}

int32_t FStringView::findLast(int32_t startIndex, const FStringView& other, int32_t n,
                              CompareMode mode) const {
    return searchText(*this, other, n, mode, downwards(startIndex));
}

// Unlike `findLast8`, this leaves the terminator out: a 0 is found only where it is one of the
// text's own units.
int32_t FStringView::findNext8(int32_t startIndex, char c, CompareMode mode, int32_t endIndex) const {
    return searchCharacter(*this, c, mode, upwards(startIndex, endIndex));
}

int32_t FStringView::findNext16(int32_t startIndex, char16_t c, CompareMode mode, int32_t endIndex) const {
    return searchCharacter(*this, c, mode, upwards(startIndex, endIndex));
}

int32_t FStringView::findLast8(int32_t startIndex, char c, CompareMode mode) const {
    return searchCharacter(*this, c, mode, downwardsFromTerminator(startIndex));
}

int32_t FStringView::findLast16(int32_t startIndex, char16_t c, CompareMode mode) const {
    return searchCharacter(*this, c, mode, downwardsFromTerminator(startIndex));
}

int32_t FStringView::count8(char c, int32_t startIndex, CompareMode mode) const {
    return searchCharacter(*this, c, mode, counting(startIndex));
}

int32_t FStringView::count16(char16_t c, int32_t startIndex, CompareMode mode) const {
    return searchCharacter(*this, c, mode, counting(startIndex));
}

bool FStringView::charAtEquals8(uint32_t index, char c) const {
    return hasCharacterAt(*this, index, c);
}

bool FStringView::charAtEquals16(uint32_t index, char16_t c) const {
    return hasCharacterAt(*this, index, c);
}

} // namespace Kestrova
