#include "platform/text.h"

#include "platform/linux/machine.h"

#include <optional>

#include <locale.h>
#include <wctype.h>

namespace Kestrova::Platform {
namespace {

/// Counts the units of a result, and stores those that fit.
template <class Unit>
class Output {
public:
    explicit Output(std::span<Unit> out) : room(out) {}

    void put(char32_t unit) {
        if (count < room.size())
            room[count] = static_cast<Unit>(unit);
        ++count;
    }

    size_t result() const { return room.empty() || count <= room.size() ? count : 0; }

private:
    std::span<Unit> room;
    size_t count = 0;
};

// Windows-1252

constexpr uint32_t kWindows1252 = 1252;
constexpr char kDefaultCharacter = '?';

/// The code page is Latin-1 but for these characters, which begin at `kFirstSpecialByte`.
constexpr std::u16string_view kSpecials = u"€\x81‚ƒ„…†‡ˆ‰Š‹Œ\x8DŽ\x8F\x90‘’“”•–—˜™š›œ\x9DžŸ";
constexpr size_t kFirstSpecialByte = 0x80;
static_assert(kSpecials.size() == 32);

bool isAnsi(uint32_t codePage) {
    return codePage == kAnsiCodePage || codePage == kWindows1252;
}

char16_t fromAnsi(char character) {
    const auto byte = static_cast<uint8_t>(character);
    const size_t special = byte - kFirstSpecialByte;
    return special < kSpecials.size() ? kSpecials[special] : byte;
}

std::optional<char> toAnsi(char16_t unit) {
    const size_t special = kSpecials.find(unit);
    const auto byte = static_cast<char>(special == kSpecials.npos ? unit : kFirstSpecialByte + special);
    return fromAnsi(byte) == unit ? std::optional(byte) : std::nullopt;
}

// UTF-8 and UTF-16

constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kSurrogateRange = 0x400;
constexpr char32_t kFirstPaired = 0x10000;
constexpr char32_t kReplacementCharacter = 0xFFFD;

/// A UTF-8 sequence, by the number of bytes that follow its first.
constexpr struct {
    uint8_t mark;
    uint8_t payload;
    char32_t smallest;
} kSequences[] = {{0x00, 0x7F, 0}, {0xC0, 0x1F, 0x80}, {0xE0, 0x0F, 0x800}, {0xF0, 0x07, kFirstPaired}};
constexpr uint8_t kTrailMark = 0x80;
constexpr uint8_t kTrailPayload = 0x3F;
constexpr int kTrailBits = 6;

bool isSurrogate(char32_t unit, char32_t half) {
    return unit - half < kSurrogateRange;
}

bool isSurrogate(char32_t unit) {
    return isSurrogate(unit, kHighSurrogates) || isSurrogate(unit, kLowSurrogates);
}

struct ByteBounds {
    uint8_t low;
    uint8_t high;
};

/// The bounds of the byte after `lead` in a valid sequence. Only that byte can tell an overlong form, a
/// surrogate or a point beyond the last, so after some leads they are narrower; a byte that leads no
/// valid sequence has none.
ByteBounds secondByteBounds(uint8_t lead) {
    constexpr uint8_t kFirstLead = 0xC2; // 0xC0 and 0xC1 begin only overlong forms
    constexpr uint8_t kLastLead = 0xF4;  // Beyond it every point is beyond the last
    constexpr struct {
        uint8_t lead;
        ByteBounds bounds;
    } kNarrower[] = {{0xE0, {0xA0, 0xBF}}, {0xED, {0x80, 0x9F}}, {0xF0, {0x90, 0xBF}}, {0xF4, {0x80, 0x8F}}};
    if (lead < kFirstLead || lead > kLastLead)
        return {1, 0};
    for (const auto& [narrowed, bounds] : kNarrower)
        if (narrowed == lead)
            return bounds;
    return {kTrailMark, kTrailMark | kTrailPayload};
}

/// Takes one character off the front of `text`. Where the bytes there are no valid sequence, it takes the
/// longest start of one, or else one byte, and answers no character: so every piece of a broken sequence
/// stands for one missing character.
std::optional<char32_t> takeUtf8(std::string_view& text) {
    const auto lead = static_cast<uint8_t>(text.front());
    size_t trail = 0;
    while ((lead & ~kSequences[trail].payload) != kSequences[trail].mark)
        if (++trail == std::size(kSequences)) {
            text.remove_prefix(1);
            return std::nullopt;
        }

    ByteBounds bounds = secondByteBounds(lead);
    char32_t point = lead & kSequences[trail].payload;
    for (size_t taken = 1; taken <= trail; ++taken) {
        const uint8_t byte = taken < text.size() ? static_cast<uint8_t>(text[taken]) : 0;
        if (byte < bounds.low || byte > bounds.high) {
            text.remove_prefix(taken);
            return std::nullopt;
        }
        point = point << kTrailBits | (byte & kTrailPayload);
        bounds = {kTrailMark, kTrailMark | kTrailPayload};
    }
    text.remove_prefix(1 + trail);
    return point;
}

/// Takes one character off the front of `text`. Half a pair gives the replacement character.
char32_t takeUtf16(std::u16string_view& text) {
    const char32_t first = text.front();
    text.remove_prefix(1);
    if (!isSurrogate(first, kHighSurrogates) || text.empty() || !isSurrogate(text.front(), kLowSurrogates))
        return isSurrogate(first) ? kReplacementCharacter : first;
    const char32_t second = text.front();
    text.remove_prefix(1);
    return kFirstPaired + (first - kHighSurrogates) * kSurrogateRange + (second - kLowSurrogates);
}

void putUtf8(Output<char>& out, char32_t point) {
    size_t trail = std::size(kSequences) - 1;
    while (point < kSequences[trail].smallest)
        --trail;
    out.put(kSequences[trail].mark | point >> kTrailBits * trail);
    while (trail-- > 0)
        out.put(kTrailMark | (point >> kTrailBits * trail & kTrailPayload));
}

void putUtf16(Output<char16_t>& out, char32_t point) {
    if (point < kFirstPaired)
        return out.put(point);
    out.put(kHighSurrogates + (point - kFirstPaired) / kSurrogateRange);
    out.put(kLowSurrogates + (point - kFirstPaired) % kSurrogateRange);
}

/// Answers 0 at the first broken sequence, unless `replacing` puts the replacement character there.
size_t decodeUtf8(std::string_view text, std::span<char16_t> out, bool replacing) {
    Output output(out);
    while (!text.empty()) {
        const auto point = takeUtf8(text);
        if (!point && !replacing)
            return 0;
        putUtf16(output, point.value_or(kReplacementCharacter));
    }
    return output.result();
}

// Composition

/// For each combining mark, the Latin letters that take it and what they become.
constexpr struct {
    char16_t mark;
    std::u16string_view letters;
    std::u16string_view composed;
} kCompositions[] = {
    {0x0300, u"AEINOUWYaeinouwyÂÊÔÜâêôüĂăĒēŌōƠơƯư", u"ÀÈÌǸÒÙẀỲàèìǹòùẁỳẦỀỒǛầềồǜẰằḔḕṐṑỜờỪừ"},
    {0x0301, u"ACEGIKLMNOPRSUWYZacegiklmnoprsuwyzÂÅÆÇÊÏÔÕØÜâåæçêïôõøüĂăĒēŌōŨũƠơƯư",
     u"ÁĆÉǴÍḰĹḾŃÓṔŔŚÚẂÝŹáćéǵíḱĺḿńóṕŕśúẃýźẤǺǼḈẾḮỐṌǾǗấǻǽḉếḯốṍǿǘẮắḖḗṒṓṸṹỚớỨứ"},
    {0x0302, u"ACEGHIJOSUWYZaceghijosuwyzẠạẸẹỌọ", u"ÂĈÊĜĤÎĴÔŜÛŴŶẐâĉêĝĥîĵôŝûŵŷẑẬậỆệỘộ"},
    {0x0303, u"AEINOUVYaeinouvyÂÊÔâêôĂăƠơƯư", u"ÃẼĨÑÕŨṼỸãẽĩñõũṽỹẪỄỖẫễỗẴẵỠỡỮữ"},
    {0x0304, u"AEGIOUYaegiouyÄÆÕÖÜäæõöüǪǫȦȧȮȯḶḷṚṛ", u"ĀĒḠĪŌŪȲāēḡīōūȳǞǢȬȪǕǟǣȭȫǖǬǭǠǡȰȱḸḹṜṝ"},
    {0x0306, u"AEGIOUaegiouȨȩẠạ", u"ĂĔĞĬŎŬăĕğĭŏŭḜḝẶặ"},
    {0x0307, u"ABCDEFGHIMNOPRSTWXYZabcdefghmnoprstwxyzŚśŠšſṢṣ",
     u"ȦḂĊḊĖḞĠḢİṀṄȮṖṘṠṪẆẊẎŻȧḃċḋėḟġḣṁṅȯṗṙṡṫẇẋẏżṤṥṦṧẛṨṩ"},
    {0x0308, u"AEHIOUWXYaehiotuwxyÕõŪū", u"ÄËḦÏÖÜẄẌŸäëḧïöẗüẅẍÿṎṏṺṻ"},
    {0x0309, u"AEIOUYaeiouyÂÊÔâêôĂăƠơƯư", u"ẢẺỈỎỦỶảẻỉỏủỷẨỂỔẩểổẲẳỞởỬử"},
    {0x030A, u"AUauwy", u"ÅŮåůẘẙ"},
    {0x030B, u"OUou", u"ŐŰőű"},
    {0x030C, u"ACDEGHIKLNORSTUZacdeghijklnorstuzÜüƷ", u"ǍČĎĚǦȞǏǨĽŇǑŘŠŤǓŽǎčďěǧȟǐǰǩľňǒřšťǔžǙǚǮ"},
    {0x030F, u"AEIORUaeioru", u"ȀȄȈȌȐȔȁȅȉȍȑȕ"},
    {0x0311, u"AEIORUaeioru", u"ȂȆȊȎȒȖȃȇȋȏȓȗ"},
    {0x031B, u"OUouÒÓÕÙÚòóõùúŨũỌọỎỏỤụỦủ", u"ƠƯơưỜỚỠỪỨờớỡừứỮữỢợỞởỰựỬử"},
    {0x0323, u"ABDEHIKLMNORSTUVWYZabdehiklmnorstuvwyzÂÊÔâêôĂăƠơƯưṠṡ",
     u"ẠḄḌẸḤỊḲḶṂṆỌṚṢṬỤṾẈỴẒạḅḍẹḥịḳḷṃṇọṛṣṭụṿẉỵẓẬỆỘậệộẶặỢợỰựṨṩ"},
    {0x0324, u"Uu", u"Ṳṳ"},
    {0x0325, u"Aa", u"Ḁḁ"},
    {0x0326, u"STst", u"ȘȚșț"},
    {0x0327, u"CDEGHKLNRSTcdeghklnrstĆćĔĕ", u"ÇḐȨĢḨĶĻŅŖŞŢçḑȩģḩķļņŗşţḈḉḜḝ"},
    {0x0328, u"AEIOUaeiouŌō", u"ĄĘĮǪŲąęįǫųǬǭ"},
    {0x032D, u"DELNTUdelntu", u"ḒḘḼṊṰṶḓḙḽṋṱṷ"},
    {0x032E, u"Hh", u"Ḫḫ"},
    {0x0330, u"EIUeiu", u"ḚḬṴḛḭṵ"},
    {0x0331, u"BDKLNRTZbdhklnrtz", u"ḆḎḴḺṈṞṮẔḇḏẖḵḻṉṟṯẕ"},
};

std::optional<char16_t> join(char16_t letter, char16_t mark) {
    for (const auto& row : kCompositions)
        if (row.mark == mark && row.letters.find(letter) != row.letters.npos)
            return row.composed[row.letters.find(letter)];
    return std::nullopt;
}

// Case and kind

/// The C library's Unicode tables, whichever locale the host has chosen. Null where it has none.
locale_t unicodeLocale() {
    static const struct Owner {
        locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        ~Owner() {
            if (locale)
                freelocale(locale);
        }
    } owner;
    return owner.locale;
}

using CaseMap = wint_t (*)(wint_t, locale_t);

/// As on Windows, only those letters change that `back` would restore: not µ, İ or ſ.
char16_t mapCase(char16_t character, CaseMap there, CaseMap back) {
    const locale_t locale = unicodeLocale();
    if (!locale)
        return character;
    const wint_t mapped = there(character, locale);
    return back(mapped, locale) == character ? static_cast<char16_t>(mapped) : character;
}

} // namespace

size_t multiByteToWide(uint32_t codePage, std::string_view text, std::span<char16_t> out) {
    Output output(out);
    if (isAnsi(codePage)) {
        for (const char byte : text)
            output.put(fromAnsi(byte));
    } else if (codePage == kUtf8CodePage) {
        return decodeUtf8(text, out, false);
    }
    return output.result();
}

size_t wideToMultiByte(uint32_t codePage, std::u16string_view text, std::span<char> out) {
    Output output(out);
    if (isAnsi(codePage)) {
        for (const char16_t unit : text)
            output.put(toAnsi(unit).value_or(kDefaultCharacter));
    } else if (codePage == kUtf8CodePage) {
        while (!text.empty())
            putUtf8(output, takeUtf16(text));
    }
    return output.result();
}

size_t compose(std::u16string_view text, std::span<char16_t> out) {
    Output output(out);
    for (size_t next = 0; next < text.size();) {
        char16_t letter = text[next++];
        for (; next < text.size(); ++next) {
            const auto joined = join(letter, text[next]);
            if (!joined)
                break;
            letter = *joined;
        }
        output.put(letter);
    }
    return output.result();
}

char toLower(char character) {
    return toAnsi(toLower(fromAnsi(character))).value_or(character);
}

char toUpper(char character) {
    return toAnsi(toUpper(fromAnsi(character))).value_or(character);
}

char16_t toLower(char16_t character) {
    return mapCase(character, towlower_l, towupper_l);
}

char16_t toUpper(char16_t character) {
    return mapCase(character, towupper_l, towlower_l);
}

std::u16string fromSystemText(std::string_view text) {
    std::u16string result(decodeUtf8(text, {}, true), u'\0');
    decodeUtf8(text, result, true);
    return result;
}

CharacterKind kindOf(char16_t character) {
    const locale_t locale = unicodeLocale();
    if (!locale)
        return CharacterKind::other;
    if (iswdigit_l(character, locale))
        return CharacterKind::digit;
    if (iswalpha_l(character, locale))
        return CharacterKind::letter;
    return iswspace_l(character, locale) ? CharacterKind::whiteSpace : CharacterKind::other;
}

} // namespace Kestrova::Platform
