// The order of texts.
#include "base/text/string_view.h"

#include "base/text/units.h"

namespace Kestrova {

using namespace Text;

namespace {

/// The order of two texts of which at least one is missing: that one sorts first.
int32_t orderOfMissing(bool firstIsMissing, bool secondIsMissing) {
    return secondIsMissing - firstIsMissing;
}

template <class Unit, class Predicate>
Units<Unit> takeWhile(Units<Unit>& text, Predicate belongs) {
    const Units<Unit> run(text.begin(), std::ranges::find_if_not(text, belongs));
    text.remove_prefix(run.size());
    return run;
}

/// Takes a run of digits off the front of each text and orders them: by value, then by leading zeros.
template <class Unit>
int32_t takeAndCompareNumbers(Units<Unit>& a, Units<Unit>& b) {
    const auto isZero = [](Unit unit) { return unit == '0'; };
    const auto zerosOfA = std::ssize(takeWhile(a, isZero));
    const auto zerosOfB = std::ssize(takeWhile(b, isZero));
    const auto digitsOfA = takeWhile(a, isDigit);
    const auto digitsOfB = takeWhile(b, isDigit);

    if (digitsOfA.size() != digitsOfB.size())
        return static_cast<int32_t>(std::ssize(digitsOfA) - std::ssize(digitsOfB));
    const int32_t order = compareUnits(digitsOfA, digitsOfB, CompareMode::caseSensitive);
    return order != 0 ? order : static_cast<int32_t>(zerosOfA - zerosOfB);
}

template <class Unit>
int32_t takeAndCompareUnits(Units<Unit>& a, Units<Unit>& b, bool caseSensitive) {
    const int32_t order = caseSensitive ? a[0] - b[0] : asciiUpper(a[0]) - asciiUpper(b[0]);
    a.remove_prefix(1);
    b.remove_prefix(1);
    return order;
}

template <class Unit>
int32_t compareNaturally(Units<Unit> a, Units<Unit> b, bool caseSensitive) {
    while (unitAt(a, 0) != 0 && unitAt(b, 0) != 0) {
        const int32_t order = isDigit(a[0]) && isDigit(b[0]) ? takeAndCompareNumbers(a, b)
                                                             : takeAndCompareUnits(a, b, caseSensitive);
        if (order != 0)
            return order;
    }
    return orderOfMissing(unitAt(a, 0) == 0, unitAt(b, 0) == 0);
}

template <class Unit>
int32_t compareNaturally(const Unit* a, const Unit* b, bool caseSensitive) {
    return a && b ? compareNaturally<Unit>(Units<Unit>(a), Units<Unit>(b), caseSensitive)
                  : orderOfMissing(!a, !b);
}

enum class Side { start, end };

bool hasAffix(const FStringView& whole, const FStringView& part, Side side, CompareMode mode) {
    if (part.isEmpty())
        return whole.isEmpty();
    return inCommonWidth(whole, part, [&](const auto& text, const auto& affix) {
        if (!text || !affix || text->size() < affix->size())
            return false;
        const size_t index = side == Side::start ? 0 : text->size() - affix->size();
        return compareUnits(text->substr(index), *affix, mode, affix->size()) == 0;
    });
}

} // namespace

int32_t FStringView::compare(const FStringView& other, CompareMode mode) const {
    return compareAt(0, other, -1, mode);
}

int32_t FStringView::compareN(const FStringView& other, int32_t n, CompareMode mode) const {
    return compareAt(0, other, n, mode);
}

int32_t FStringView::compareAt(uint32_t index, const FStringView& other, int32_t n, CompareMode mode) const {
    if (n == 0)
        return 0;
    if (isEmpty() || other.isEmpty())
        return orderOfMissing(isEmpty(), other.isEmpty());
    if (index >= unitCount)
        return -1;
    return inCommonWidth(*this, other, [&](const auto& a, const auto& b) {
        if (!a || !b)
            return b ? 1 : -1;
        return compareUnits(slice(*a, index), *b, mode, limitOf(n));
    });
}

int32_t FStringView::naturalCompare(const FStringView& other, CompareMode mode) const {
    if (isEmpty() || other.isEmpty())
        return orderOfMissing(isEmpty(), other.isEmpty());
    return inCommonWidth(*this, other, [mode](const auto& a, const auto& b) {
        return compareNaturally(*a, *b, mode == CompareMode::caseSensitive);
    });
}

int32_t FStringView::naturalCompare8(const char* a, const char* b, bool caseSensitive) {
    return compareNaturally(a, b, caseSensitive);
}

int32_t FStringView::naturalCompare16(const char16_t* a, const char16_t* b, bool caseSensitive) {
    return compareNaturally(a, b, caseSensitive);
}

bool FStringView::startsWith(const FStringView& other, CompareMode mode) const {
    return hasAffix(*this, other, Side::start, mode);
}

bool FStringView::endsWith(const FStringView& other, CompareMode mode) const {
    return hasAffix(*this, other, Side::end, mode);
}

int32_t FStringView::firstDifference(const FStringView& other, CompareMode mode) const {
    return inCommonWidth(*this, other, [mode](const auto& a, const auto& b) {
        if (!a || !b)
            return kNotFound;
        for (int32_t i = 0;; ++i) {
            if (!isSameCharacter(unitAt(*a, i), unitAt(*b, i), mode))
                return i;
            if (unitAt(*a, i) == 0)
                return kNotFound;
        }
    });
}

} // namespace Kestrova
