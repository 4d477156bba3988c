#pragma once

#include <cstdint>
#include <string_view>

namespace Kestrova {

class FString;

/// Any value but 0 ignores case. Texts are compared with A-Z folded and no more; the searches for one
/// character and `firstDifference` fold every letter.
enum class CompareMode : int32_t { caseSensitive, ignoreCase };

enum class NormalForm : int32_t { precomposed };

/// Text that somebody else owns and that outlives the view: either 8-bit units in the process's ANSI
/// code page ("narrow") or UTF-16 units ("wide").
///
/// A view never reads past its length, so its text needs no terminator; where one would stand, it sees
/// a zero. Indices and counts are in units, a count below 0 means all, and a search answers -1 for not
/// found. Where two texts differ in width, a widened copy of the narrow one is used. A single character
/// is converted to the text's width instead, and matches nothing when that width cannot hold it. Numbers
/// are written in ASCII, whatever the locale. Nothing throws.
class FStringView {
public:
    static constexpr uint32_t kMaxLength = (1u << 30) - 1;

    /// A length below 0 counts to the terminator. A null text is empty.
    FStringView(const char* text, int32_t length = -1);
    FStringView(const char16_t* text, int32_t length = -1);
    FStringView(std::string_view text) : FStringView(text.data(), text.size(), false) {}
    FStringView(std::u16string_view text) : FStringView(text.data(), text.size(), true) {}
    FStringView(const FStringView&) = default;
    FStringView& operator=(const FStringView&) = default;
    virtual ~FStringView() = default;

    // Access

    virtual uint32_t length() const { return unitCount; }
    /// Never null. A view of the other width answers an empty text; an `FString` converts itself.
    virtual const char* text8() const;
    virtual const char16_t* text16() const;
    virtual const char16_t* text() const { return text16(); }
    /// The first unit, of either width; may be null.
    virtual const void* ptr() const { return units; }
    /// 0 beyond the length, and for a view of the other width.
    virtual char getChar8(uint32_t index) const;
    virtual char16_t getChar16(uint32_t index) const;

    bool isWide() const { return wide; }
    bool isEmpty() const { return unitCount == 0; }
    /// The units as they are, never converted: empty when the text has the other width.
    std::string_view view8() const { return {FStringView::text8(), wide ? 0u : unitCount}; }
    std::u16string_view view16() const { return {FStringView::text16(), wide ? unitCount : 0u}; }

    // Copies out

    /// False, with `out` unchanged, when there is no unit at `index`.
    bool extract(FString& out, uint32_t index, int32_t count = -1) const;
    /// `out` has room for `count` units and a terminator. Answers the number of units copied.
    int32_t copyTo8(char* out, uint32_t index = 0, int32_t count = -1) const;
    int32_t copyTo16(char16_t* out, uint32_t index = 0, int32_t count = -1) const;
    /// Writes a length byte and at most 255 bytes of text into the 256 bytes at `out`.
    void toPascal(uint8_t* out) const;

    // Comparison: below 0 when this text sorts first, 0 when equal. A zero unit ends a text.

    int32_t compare(const FStringView& other, CompareMode mode = CompareMode::caseSensitive) const;
    int32_t compareN(const FStringView& other, int32_t n,
                     CompareMode mode = CompareMode::caseSensitive) const;
    /// Compares this text from `index` on.
    int32_t compareAt(uint32_t index, const FStringView& other, int32_t n = -1,
                      CompareMode mode = CompareMode::caseSensitive) const;
    /// Runs of digits compare as numbers: "take2" sorts before "take02", and that before "take10".
    int32_t naturalCompare(const FStringView& other, CompareMode mode = CompareMode::caseSensitive) const;
    static int32_t naturalCompare8(const char* a, const char* b, bool caseSensitive = true);
    static int32_t naturalCompare16(const char16_t* a, const char16_t* b, bool caseSensitive = true);
    /// Only an empty text starts or ends with an empty one.
    bool startsWith(const FStringView& other, CompareMode mode = CompareMode::caseSensitive) const;
    bool endsWith(const FStringView& other, CompareMode mode = CompareMode::caseSensitive) const;
    /// -1 when the texts are equal.
    int32_t firstDifference(const FStringView& other, CompareMode mode = CompareMode::caseSensitive) const;

    // Search. A match starts no later than `endIndex`, or than the `startIndex` of a search downwards;
    // below 0 these set no bound. An empty text is never found.

    bool contains(const FStringView& other, CompareMode mode = CompareMode::caseSensitive) const;
    int32_t find(int32_t startIndex, const FStringView& other, int32_t n = -1,
                 CompareMode mode = CompareMode::caseSensitive, int32_t endIndex = -1) const;
    int32_t findLast(int32_t startIndex, const FStringView& other, int32_t n = -1,
                     CompareMode mode = CompareMode::caseSensitive) const;
    int32_t findNext8(int32_t startIndex, char c, CompareMode mode = CompareMode::caseSensitive,
                      int32_t endIndex = -1) const;
    int32_t findNext16(int32_t startIndex, char16_t c, CompareMode mode = CompareMode::caseSensitive,
                       int32_t endIndex = -1) const;
    /// The terminator takes part: a search for 0 from the end finds the length.
    int32_t findLast8(int32_t startIndex, char c, CompareMode mode = CompareMode::caseSensitive) const;
    int32_t findLast16(int32_t startIndex, char16_t c, CompareMode mode = CompareMode::caseSensitive) const;
    /// -1 when this text's width cannot hold `c`.
    int32_t count8(char c, int32_t startIndex = 0, CompareMode mode = CompareMode::caseSensitive) const;
    int32_t count16(char16_t c, int32_t startIndex = 0, CompareMode mode = CompareMode::caseSensitive) const;
    bool charAtEquals8(uint32_t index, char c) const;
    bool charAtEquals16(uint32_t index, char16_t c) const;

    // Character tests

    bool isAscii() const;
    bool isDigitAt(uint32_t index) const;
    /// False for a narrow text.
    bool isNormalized(NormalForm form = NormalForm::precomposed) const;
    /// Whether `c` is its own lower (upper) case, as is every character without case.
    static bool isLower8(char c);
    static bool isLower16(char16_t c);
    static bool isUpper8(char c);
    static bool isUpper16(char16_t c);

    // Numbers, read as `sscanf` reads them: at `index` or, with `scanToEnd`, at the first place from there
    // on that has one. An integer saturates at 64 bits (an unsigned one at its largest value, even after a
    // minus), and a shorter `out` takes its low bits. `out` is written only on success.

    bool scanInt64(int64_t* out, uint32_t index = 0, bool scanToEnd = true) const;
    bool scanInt32(int32_t* out, uint32_t index = 0, bool scanToEnd = true) const;
    bool scanUInt64(uint64_t* out, uint32_t index = 0, bool scanToEnd = true) const;
    bool scanUInt32(uint32_t* out, uint32_t index = 0, bool scanToEnd = true) const;
    bool scanHex(uint8_t* out, uint32_t index = 0, bool scanToEnd = true) const;
    /// The first comma counts as a decimal point.
    bool scanFloat(double* out, uint32_t index = 0, bool scanToEnd = true) const;
    static bool scanInt64(const FStringView& text, int64_t* out, bool scanToEnd = true);
    static bool scanUInt64(const FStringView& text, uint64_t* out, bool scanToEnd = true);
    static bool scanHex(const FStringView& text, uint8_t* out, bool scanToEnd = true);
    /// The value of the digits that end the text.
    int64_t getTrailingNumber(int64_t defaultValue = 0) const;
    /// Where those digits start; -1 without any, or when `width` is neither 0 nor their number.
    int32_t getTrailingNumberIndex(int32_t width = 0) const;

protected:
    FStringView(const void* text, size_t length, bool isWide);

    // Mutable, because reading an `FString` in the other width converts it.
    mutable void* units;
    mutable uint32_t unitCount : 30;
    mutable uint32_t wide : 1;
};

} // namespace Kestrova
