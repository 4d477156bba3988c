// A view's construction and accessors, its character tests and its copies out.
#include "base/text/string_view.h"

#include "base/text/units.h"

namespace Kestrova {

using namespace Text;

namespace {

// Sets up views over borrowed text, tests their characters and copies their units out. Every
// constructor that takes a text ends in the protected one, whose rules for null and size the
// accessors rely on. Most readers take the units in the width they have, while `copyOut` and
// `toPascal` go through `Converted`, which makes a temporary copy when the widths differ.
constexpr size_t kMaxPascalLength = UINT8_MAX;

template <class Unit>
size_t lengthOf(const Unit* text, int32_t length) {
    return length < 0 ? terminated(text).size() : static_cast<size_t>(length);
}

template <class Unit>
int32_t copyOut(const FStringView& text, Unit* out, uint32_t index, int32_t count) {
    if (!out)
        return 0;
    // Must outlive `piece`, which may point into its converted copy. `index` and `count` therefore
    // run over converted units.
    const Converted<Unit> source(text);
    const auto piece = slice(*source, index, limitOf(count));
    std::char_traits<Unit>::move(out, piece.data(), piece.size());
    out[piece.size()] = 0;
    return static_cast<int32_t>(piece.size());
}

} // namespace

// The cap is there because `unitCount` has 30 bits: a length of 2^30 would be stored as 0.
FStringView::FStringView(const void* text, size_t length, bool isWide)
    : units(const_cast<void*>(text)), unitCount(text ? std::min<size_t>(length, kMaxLength) : 0),
      wide(isWide) {}

FStringView::FStringView(const char* text, int32_t length)
    : FStringView(text, lengthOf(text, length), false) {}

FStringView::FStringView(const char16_t* text, int32_t length)
    : FStringView(text, lengthOf(text, length), true) {}

const char* FStringView::text8() const {
    return units && !wide ? static_cast<const char*>(units) : "";
}

const char16_t* FStringView::text16() const {
    return units && wide ? static_cast<const char16_t*>(units) : u"";
}

char FStringView::getChar8(uint32_t index) const {
    return unitAt(view8(), index);
}

char16_t FStringView::getChar16(uint32_t index) const {
    return unitAt(view16(), index);
}

bool FStringView::extract(FString& out, uint32_t index, int32_t count) const {
    // Also keeps `substr` below from throwing, as it does for a start past the end.
    if (index >= unitCount)
        return false;
    FString piece; // `out` may be this very string.
    if (!readUnits(*this, [&](auto text) { return piece.assign(text.substr(index), count); }))
        return false;
    // `out` is first touched here, so a failed `assign` leaves it as it was.
    out.take(piece);
    return true;
}

int32_t FStringView::copyTo8(char* out, uint32_t index, int32_t count) const {
    return copyOut(*this, out, index, count);
}

int32_t FStringView::copyTo16(char16_t* out, uint32_t index, int32_t count) const {
    return copyOut(*this, out, index, count);
}

void FStringView::toPascal(uint8_t* out) const {
    if (!out)
        return;
    const size_t count = Converted<char>(*this)->copy(reinterpret_cast<char*>(out + 1), kMaxPascalLength);
    out[0] = static_cast<uint8_t>(count);
    // A text of 3 bytes gets its zero at `out[4]`; after 255 bytes it would land at `out[256]`,
    // past the buffer.
    if (count < kMaxPascalLength)
        out[1 + count] = 0;
}

bool FStringView::isAscii() const {
    // True for an empty text. Where `char` is signed, bytes from 0x80 up arrive as negative
    // numbers, which `isAsciiUnit` rejects as well.
    return readUnits(*this, [](auto text) { return std::ranges::all_of(text, isAsciiUnit); });
}

bool FStringView::isDigitAt(uint32_t index) const {
    return readUnits(*this, [index](auto text) { return isDigit(unitAt(text, index)); });
}

bool FStringView::isNormalized(NormalForm form) const {
    return wide && form == NormalForm::precomposed && Platform::compose(view16(), {}) == unitCount;
}

bool FStringView::isLower8(char c) {
    return lower(c) == c;
}

bool FStringView::isLower16(char16_t c) {
    return lower(c) == c;
}

bool FStringView::isUpper8(char c) {
    return upper(c) == c;
}

bool FStringView::isUpper16(char16_t c) {
    return upper(c) == c;
}

} // namespace Kestrova
