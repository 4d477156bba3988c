#pragma once

#include "base/text/string_view.h"
#include "platform/text.h"

#include <cstdarg>

namespace Kestrova {

class IStringResult;
class IStringValue;
class IValueAttributes;
struct FTaggedValue;

using Platform::kAnsiCodePage;
using Platform::kUtf8CodePage;

/// The units that trimming and removal take away. A narrow string has the letters, digits and white space
/// of ASCII, and a wide one those of every script.
enum class CharClass : int32_t { whiteSpace, notLetterOrDigit, notLetter };

/// A terminated text in a block from `malloc` of just its size; an empty string has no block.
///
/// The width is not fixed. `text8`, `text16`, `text`, `getChar8` and `getChar16` convert the string in
/// place, even a const one, which ends the life of every pointer into it; narrowing also loses the
/// characters that the code page lacks. So even reading is for one thread at a time. `view8`, `view16`,
/// `copyTo8` and `copyTo16` leave the string as it is.
///
/// Assignment takes the width of its argument, and an edit that mixes widths ends wide. Of an argument
/// at most `n` units are used, and none past a zero. It may point into the string itself, but assigning
/// or appending the very start of the own block does nothing. When memory, a conversion or an index
/// fails, the string stays as it was and the answer is false. Nothing throws.
class FString : public FStringView {
public:
    /// Empty and wide.
    FString() : FStringView(nullptr, 0, true) {}
    FString(const FStringView& other, int32_t n = -1);
    /// Without `isTerminated`, exactly `n` units are copied, zeros included.
    FString(const char* text, int32_t n = -1, bool isTerminated = true);
    FString(const char16_t* text, int32_t n = -1, bool isTerminated = true);
    /// The UTF-16 form of `n` units in `codePage`. With `isTerminated`, the unit after them is read too.
    FString(const char* text, uint32_t codePage, int32_t n, bool isTerminated);
    explicit FString(const FTaggedValue& value);
    explicit FString(IStringValue* value);
    FString(const FString& other, int32_t n = -1) : FString(static_cast<const FStringView&>(other), n) {}
    FString(FString&& other) noexcept;
    FString& operator=(const FString& other);
    FString& operator=(FString&& other) noexcept { return take(other); }
    ~FString() override;

    // Width. A character that a code page lacks becomes its default character.

    /// An empty text when the conversion fails.
    const char* text8() const override;
    const char16_t* text16() const override;
    char getChar8(uint32_t index) const override;
    char16_t getChar16(uint32_t index) const override;

    /// Replaces a narrow string with the UTF-16 form of `text`. A wide string stays as it is.
    bool toWideString(const char* text, int32_t length, uint32_t codePage = kAnsiCodePage);
    /// Leaves the text as 8-bit units in `codePage`. A narrow string is widened on the way to another
    /// code page, and stays wide should that one fail.
    bool toMultiByte(uint32_t codePage = kAnsiCodePage);
    /// Converts only a string of the other width, and `ensureNarrow` only one that is not empty.
    bool ensureNarrow(uint32_t codePage = kAnsiCodePage);
    bool ensureWide(uint32_t codePage = kAnsiCodePage);
    /// The string ends wide, or empty and narrow when `text` is not valid.
    bool fromUtf8(const char* text);
    /// These answer the number of units with the terminator, and only measure it when `dest` has no room
    /// at all. They answer 0 on failure, as `multiByteToWide` does for an empty text.
    static int32_t multiByteToWide(char16_t* dest, const char* src, int32_t destUnits,
                                   uint32_t codePage = kAnsiCodePage);
    static int32_t wideToMultiByte(char* dest, const char16_t* src, int32_t destBytes,
                                   uint32_t codePage = kAnsiCodePage);

    // The block

    /// Sets the width without converting, and makes room for `newLength` units and a terminator; `fill`
    /// puts spaces in the new ones. The length never grows by this: write the text, then `updateLength`.
    bool resize(uint32_t newLength, bool isWide, bool fill = false);
    /// Makes the first zero unit the end of the string, and answers its text.
    const void* updateLength();
    /// Adopts null, or a terminated text in a block from `malloc`.
    void take(void* buffer, bool isWide);
    /// Leaves `other` empty, in the width that it had.
    FString& take(FString& other) noexcept;

    // Assignment, appending and insertion. Appending to an empty string assigns.

    bool assign(const FStringView& other, int32_t n = -1);
    bool assign8(const char* text, int32_t n = -1, bool isTerminated = true);
    bool assign16(const char16_t* text, int32_t n = -1, bool isTerminated = true);
    bool assignChars8(char c, int32_t count = 1);
    bool assignChars16(char16_t c, int32_t count = 1);
    /// A length byte, then that many bytes. Failure leaves the string empty.
    bool fromPascal(const uint8_t* text);
    bool append(const FStringView& other, int32_t n = -1);
    bool append8(const char* text, int32_t n = -1);
    bool append16(const char16_t* text, int32_t n = -1);
    bool appendChars8(char c, int32_t count = 1);
    bool appendChars16(char16_t c, int32_t count = 1);
    bool insertAt(uint32_t index, const FStringView& other, int32_t n = -1);
    bool insertAt8(uint32_t index, const char* text, int32_t n = -1);
    bool insertAt16(uint32_t index, const char16_t* text, int32_t n = -1);

    // Removal and replacement

    FString& remove(uint32_t index = 0, int32_t n = -1);
    /// With `all`, also the occurrences that a removal brings about. True when there was one.
    bool removeSubString(const FStringView& sub, bool all = true);
    /// Never inserts: where there is no unit to replace, the text stays as it is.
    bool replace(uint32_t index, int32_t count, const FStringView& text, int32_t n = -1);
    bool replace8(uint32_t index, int32_t count, const char* text, int32_t n = -1);
    bool replace16(uint32_t index, int32_t count, const char16_t* text, int32_t n = -1);
    /// Answers the number of replacements. What was put in is not searched again.
    int32_t replaceAll8(const char* from, const char* to, bool all = true,
                        CompareMode mode = CompareMode::caseSensitive);
    int32_t replaceAll16(const char16_t* from, const char16_t* to, bool all = true,
                         CompareMode mode = CompareMode::caseSensitive);

    // Single units. The string keeps its width, and refuses a character that this width cannot hold.

    /// Replaces every unit that is among `chars`, by a space when `replacement` is 0; true when there was
    /// one. A narrow string takes a UTF-16 set of one unit only, and a wide one no 8-bit 0.
    bool replaceChars8(const char* chars, char replacement);
    bool replaceChars16(const char16_t* chars, char16_t replacement);
    bool removeChars8(const char* chars);
    bool removeChars16(const char16_t* chars);
    void removeCharsOfClass(CharClass charClass = CharClass::whiteSpace);
    /// Removes the class at both ends. True when the length changed.
    bool trim(CharClass charClass = CharClass::whiteSpace);
    /// Pads with spaces up to an index beyond the end. A 0 ends the string at `index`.
    bool setChar8(uint32_t index, char c);
    bool setChar16(uint32_t index, char16_t c);

    void toLower();
    void toUpper();
    void toLowerAt(uint32_t index);
    void toUpperAt(uint32_t index);
    static char toLower8(char c);
    static char toUpper8(char c);
    static char16_t toLower16(char16_t c);
    static char16_t toUpper16(char16_t c);
    /// Joins letters with their combining marks. False for a narrow string.
    bool normalize(NormalForm form = NormalForm::precomposed);

    // Formatting, in the language of "base/text/format.h". The result replaces the string, in the width of
    // the format, and is cut at 4,094 bytes or 4,095 UTF-16 units. A faulty format changes nothing.

    FString& printf8(const char* format, ...);
    FString& printf16(const char16_t* format, ...);
    FString& vprintf8(const char* format, va_list arguments);
    FString& vprintf16(const char16_t* format, va_list arguments);
    /// `buffer` has room for the whole result and a terminator. Answers the length, or -1.
    static int32_t formatWide(char16_t* buffer, const char16_t* format, ...);
    /// These two keep the string's width.
    FString& fromInt64(int64_t value);
    /// At most `precision` decimals and about 16 digits, without trailing zeros. Precision 0 truncates.
    FString& fromDouble(int32_t precision, double value);
    /// Counts up the number that ends the string, or appends a 1: at least `minNumber`, in at least `width`
    /// digits (32 at most), after `separator` unless that is 0. The string ends wide.
    bool incrementTrailingNumber(uint32_t width, char16_t separator, uint32_t minNumber = 1,
                                 bool keepNumber = false);

    // Tagged values and the string interfaces

    /// A number is printed in the string's width. A value that is no text or number empties the string and
    /// answers false; so does memory that runs out, which leaves the string as it was.
    bool fromTaggedValue(const FTaggedValue& value);
    /// Hands the block over to `value`.
    void moveToTaggedValue(FTaggedValue& value);
    /// Lends the block, which is null for an empty string.
    void toTaggedValue(FTaggedValue& value) const;
    /// Lends the text, which is never null.
    void toTaggedValueText(FTaggedValue& value) const;
    /// False when the store has no such value, or `fromTaggedValue` fails on it.
    bool readFrom(IValueAttributes* attributes, const char* key);
    bool writeTo(IValueAttributes* attributes, const char* key) const;
    void toStringValue(IStringValue* target) const;
    /// A wide string arrives as UTF-16 when the target is an `IStringValue` too.
    void toStringResult(IStringResult* target) const;

private:
    /// Calls `edit` with the units as a `std::span` of their own type.
    template <class Edit>
    auto editUnits(Edit edit) {
        return wide ? edit(std::span(static_cast<char16_t*>(units), unitCount))
                    : edit(std::span(static_cast<char*>(units), unitCount));
    }

    size_t bytesOf(size_t count) const { return wide ? count * sizeof(char16_t) : count; }
    std::byte* addressOf(size_t index) { return static_cast<std::byte*>(units) + bytesOf(index); }
    bool isOwnBlock(const void* address) const { return units && address == units; }
    bool holds(const void* address) const;
    size_t lengthToTerminator() const;

    bool allocate(size_t newLength, bool isWide);
    void truncate(size_t newLength);
    /// `fromInt64` and `fromDouble`, which answer false when memory runs out.
    bool assignInt64(int64_t value);
    bool assignDouble(int32_t precision, double value);
    bool assignUnits(const FStringView& text);
    bool splice(size_t index, size_t count, const FStringView& text);
    bool spliceSameWidth(size_t index, size_t count, const FStringView& text);
    int32_t replaceAll(const FStringView& from, const FStringView& to, bool all, CompareMode mode);
    bool removeChars(const FStringView& chars);

    template <class Unit, class Convert>
    bool assignConverted(Convert convert);
    template <class Unit>
    bool assignText(const Unit* text, int32_t n, bool isTerminated);
    template <class Unit>
    bool assignChars(Unit c, int32_t count);
    template <class Character>
    bool replaceChars(const Character* chars, Character replacement);
    template <class Character>
    bool setChar(uint32_t index, Character c);
    template <class Predicate>
    void removeIf(Predicate isRemoved);
};

} // namespace Kestrova
