// A string's block and its width.
#include "base/text/string.h"

#include "base/text/units.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace Kestrova {

using namespace Text;

namespace {

template <class Unit>
Units<Unit> withTerminator(const Unit* text) {
    return {text, terminated(text).size() + 1};
}

template <class Unit>
std::span<Unit> roomAt(Unit* dest, int32_t count) {
    return {dest, dest ? static_cast<size_t>(count) : 0};
}

} // namespace

FString::FString(const FStringView& other, int32_t n) : FStringView(nullptr, 0, other.isWide()) {
    assign(other, n);
}

FString::FString(const char* text, int32_t n, bool isTerminated) : FStringView(nullptr, 0, false) {
    assign8(text, n, isTerminated);
}

FString::FString(const char16_t* text, int32_t n, bool isTerminated) : FString() {
    assign16(text, n, isTerminated);
}

FString::FString(const char* text, uint32_t codePage, int32_t n, bool isTerminated)
    : FStringView(nullptr, 0, false) {
    const FStringView source(text, n);
    const bool endsAtTerminator = text && isTerminated && (n < 0 || text[n] == 0);
    if (endsAtTerminator) {
        if (!source.isEmpty())
            toWideString(text, source.length(), codePage);
    } else if (text) {
        assign8(text, n, false);
        ensureWide(codePage);
    }
}

FString::FString(FString&& other) noexcept : FString() {
    take(other);
}

FString& FString::operator=(const FString& other) {
    assign(other);
    return *this;
}

FString::~FString() {
    std::free(units);
}

// The block

bool FString::resize(uint32_t newLength, bool isWide, bool fill) {
    if (newLength > kMaxLength)
        return false;
    if (newLength == 0) {
        std::free(std::exchange(units, nullptr));
        unitCount = 0;
        wide = isWide;
        return true;
    }

    void* block = std::realloc(units, (newLength + 1) * (isWide ? sizeof(char16_t) : sizeof(char)));
    if (!block)
        return false;
    units = block;
    wide = isWide;
    unitCount = std::min<uint32_t>(unitCount, newLength);
    editUnits([&](auto text) {
        auto* const first = text.data();
        first[text.size()] = first[newLength] = 0;
        if (fill)
            std::fill(first + text.size(), first + newLength, ' ');
    });
    return true;
}

/// Like `resize`, but the new units count already, and the caller is to write them.
bool FString::allocate(size_t newLength, bool isWide) {
    if (newLength > kMaxLength || !resize(static_cast<uint32_t>(newLength), isWide))
        return false;
    unitCount = newLength;
    return true;
}

/// Cannot fail: a block that will not shrink serves as it is.
void FString::truncate(size_t newLength) {
    if (allocate(newLength, wide))
        return;
    std::memset(addressOf(newLength), 0, bytesOf(1));
    unitCount = newLength;
}

size_t FString::lengthToTerminator() const {
    return readUnits(*this, [](auto text) { return terminated(text.data(), kMaxLength).size(); });
}

const void* FString::updateLength() {
    unitCount = lengthToTerminator();
    truncate(unitCount);
    return units;
}

void FString::take(void* buffer, bool isWide) {
    if (buffer != units)
        std::free(units);
    units = buffer;
    wide = isWide;
    unitCount = lengthToTerminator();
    if (isEmpty())
        truncate(0);
}

FString& FString::take(FString& other) noexcept {
    if (&other != this) {
        std::free(std::exchange(units, std::exchange(other.units, nullptr)));
        wide = other.wide;
        unitCount = other.unitCount;
        other.unitCount = 0;
    }
    return *this;
}

bool FString::holds(const void* address) const {
    const auto offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(units);
    return units && offset <= bytesOf(unitCount);
}

// Width

const char* FString::text8() const {
    const_cast<FString*>(this)->ensureNarrow();
    return FStringView::text8();
}

const char16_t* FString::text16() const {
    if (!isEmpty())
        const_cast<FString*>(this)->ensureWide();
    return FStringView::text16();
}

char FString::getChar8(uint32_t index) const {
    text8();
    return FStringView::getChar8(index);
}

char16_t FString::getChar16(uint32_t index) const {
    text16();
    return FStringView::getChar16(index);
}

/// Replaces the text with the result of one of the platform's conversions, which may read the old text.
template <class Unit, class Convert>
bool FString::assignConverted(Convert convert) {
    const size_t count = convert(std::span<Unit>());
    FString result;
    if (count == 0 || !result.allocate(count, kIsWide<Unit>) ||
        convert(std::span(static_cast<Unit*>(result.units), count)) != count)
        return false;
    take(result);
    return true;
}

bool FString::toWideString(const char* text, int32_t length, uint32_t codePage) {
    if (wide)
        return true;
    if (!text || length <= 0)
        return resize(0, true);
    const auto source = terminated(text, length);
    return assignConverted<char16_t>(
        [&](auto out) { return Platform::multiByteToWide(codePage, source, out); });
}

bool FString::toMultiByte(uint32_t codePage) {
    if (!wide && codePage == kAnsiCodePage)
        return true;
    if (!ensureWide())
        return false;
    const auto source = terminated(view16().data());
    if (source.empty())
        return resize(0, false);
    return assignConverted<char>([&](auto out) { return Platform::wideToMultiByte(codePage, source, out); });
}

bool FString::ensureNarrow(uint32_t codePage) {
    return !wide || isEmpty() || toMultiByte(codePage);
}

bool FString::ensureWide(uint32_t codePage) {
    return toWideString(FStringView::text8(), unitCount, codePage);
}

bool FString::fromUtf8(const char* text) {
    FString result("");
    const bool converted = result.toWideString(text, FStringView(text).length(), kUtf8CodePage);
    take(result);
    return converted;
}

int32_t FString::multiByteToWide(char16_t* dest, const char* src, int32_t destUnits, uint32_t codePage) {
    if (destUnits < 0)
        return 0;
    const auto out = roomAt(dest, destUnits);
    if (src && *src != 0)
        return static_cast<int32_t>(Platform::multiByteToWide(codePage, withTerminator(src), out));
    if (!out.empty())
        out[0] = 0;
    return 0;
}

int32_t FString::wideToMultiByte(char* dest, const char16_t* src, int32_t destBytes, uint32_t codePage) {
    if (!src || destBytes < 0)
        return 0;
    return static_cast<int32_t>(
        Platform::wideToMultiByte(codePage, withTerminator(src), roomAt(dest, destBytes)));
}

bool FString::normalize(NormalForm form) {
    if (!wide || form != NormalForm::precomposed)
        return false;
    if (isNormalized(form))
        return true;
    if (!assignConverted<char16_t>([this](auto out) { return Platform::compose(view16(), out); }))
        return false;
    updateLength();
    return true;
}

} // namespace Kestrova
