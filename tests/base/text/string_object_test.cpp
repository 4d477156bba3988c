/*
 * Checks how strings pass through interfaces and tagged values, and who owns the text or object on
 * the way. Small stores and a receiver stand at the other end: one store hands over texts of its
 * own making, another just lends a value. The checks follow reference counts, ownership flags and
 * block addresses, and also what is left when memory runs out.
 */
#include "base/text/string_object.h"

#include "base/counted.h"
#include "base/memory_shortage.h"
#include "base/text/holds.h"

#include <quarn/tagged_value.h>

namespace Kestrova {
namespace {

using namespace std::literals;

/// A receiver that takes 8-bit text only.
struct PlainResult : FObject, IStringResult {
    QUARN_INTERFACES(FObject, IStringResult);
    void setText(const char* text) override { received.assign8(text); }

    FString received;
};

/// A store with room for the key "name", which hands out texts that the caller owns.
struct Attributes : FObject, IValueAttributes {
    QUARN_INTERFACES(FObject, IValueAttributes);
    Result setValue(const char* key, const FTaggedValue* value) override {
        // The key is compared first, so another key leaves `name` as it was.
        return key == "name"sv && name.fromTaggedValue(*value) ? kResultOk : kResultFalse;
    }
    Result getValue(const char* key, FTaggedValue* value) override {
        // Moves out of a temporary copy, so the caller gets a block of its own and the store keeps
        // its text. The value is filled in for an unknown key too, though the answer is then
        // kResultFalse.
        FString(name).moveToTaggedValue(*value);
        return key == "name"sv ? kResultOk : kResultFalse;
    }

    FString name;
};

/// A store that lends one value whatever the key, and takes none.
struct LendingAttributes : FObject, IValueAttributes {
    QUARN_INTERFACES(FObject, IValueAttributes);
    Result setValue(const char*, const FTaggedValue*) override { return kResultFalse; }
    // The value goes out as it stands, and the values lent here lack the owner flag, so the reader
    // must leave them for the next read.
    Result getValue(const char*, FTaggedValue* value) override {
        *value = lent;
        return kResultOk;
    }

    FTaggedValue lent;
};

TEST(StringObject, IsOneTextBehindTwoInterfaces) {
    StringObject object;
    const auto result = queryAs<IStringResult>(&object);
    const auto value = queryAs<IStringValue>(result);
    ASSERT_TRUE(result && value);
    // The object's own reference and one for each of the two pointers.
    EXPECT_EQ(referencesTo(&object), 3u);
    EXPECT_EQ(FObject::fromUnknown<StringObject>(value.get()), &object);

    result->setText("\xE9");
    EXPECT_FALSE(value->isWide());
    // Reading in the other width converts the shared text in place: the string built next is wide,
    // and after `getText8` it is narrow again.
    EXPECT_EQ(value->getText16(), u"é"sv);
    EXPECT_TRUE(holds(FString(value.get()), u"é"));
    EXPECT_STREQ(value->getText8(), "\xE9");
    EXPECT_TRUE(holds(FString(value.get()), "\xE9"));
    // A null block still sets the width: wide here, while a null `setText` leaves an empty narrow
    // text.
    value->take(nullptr, true);
    EXPECT_TRUE(holds(object, u""));
    result->setText(nullptr);
    EXPECT_TRUE(holds(object, ""));
}

TEST(StringObject, ReceivesUtf16WhereAPlainResultGetsBytes) {
    const FString text(u"é中");
    StringObject object;
    PlainResult plain;
    text.toStringResult(&object);
    text.toStringResult(&plain);
    EXPECT_TRUE(holds(object, u"é中"));
    // The transfer kept no reference to the receiver.
    EXPECT_EQ(referencesTo(&object), 1u);
    // The bytes are a conversion for this receiver alone: '中' turns into '?' here, while `text`
    // itself stays wide.
    EXPECT_TRUE(holds(plain.received, "\xE9?"));
    EXPECT_TRUE(holds(text, u"é中"));

    plain.received.toStringValue(&object);
    EXPECT_TRUE(holds(object, "\xE9?"));
}

TEST(TaggedValue, BecomesAString) {
    // An object, or two type flags at once, is refused, and the string then ends up empty and
    // narrow rather than keeping "old".
    const struct {
        FTaggedValue value;
        FStringView expected;
        bool accepted = true;
    } cases[] = {{{.flags = FTaggedValue::kInteger, .integer = -5}, "-5"},
                 {{.flags = FTaggedValue::kFloat, .real = 1.0 / 3}, "0.333333"},
                 {{.flags = FTaggedValue::kString16 | FTaggedValue::kOwner, .string16 = u"ab"}, u"ab"},
                 {{.flags = FTaggedValue::kObject, .object = nullptr}, "", false},
                 {{.flags = FTaggedValue::kInteger | FTaggedValue::kFloat, .integer = 1}, "", false}};
    for (const auto& [value, expected, accepted] : cases) {
        FString string("old");
        EXPECT_EQ(string.fromTaggedValue(value), accepted);
        EXPECT_TRUE(holds(string, expected));
    }
}

TEST(TaggedValue, ReleasesOnlyWhatItOwns) {
    FObject object;
    // The value owns one reference, which `moveToTaggedValue` gives up before storing the text.
    // Without this extra one the count of a local object would fall to 0.
    object.addRef();
    FTaggedValue value{.flags = FTaggedValue::kObject | FTaggedValue::kOwner, .object = &object};
    FString string(u"ab");
    const void* const block = string.ptr();
    string.moveToTaggedValue(value);
    EXPECT_EQ(referencesTo(&object), 1u);
    EXPECT_EQ(value.flags, FTaggedValue::kString16 | FTaggedValue::kOwner);
    // The block itself changed hands, without a copy.
    EXPECT_EQ(value.string16, block);
    EXPECT_TRUE(holds(string, u""));

    // The string is empty by now and has no block to give, so the value gets an empty text without
    // the owner flag. `toTaggedValue` gives a null pointer instead.
    string.moveToTaggedValue(value);
    EXPECT_EQ(value.flags, FTaggedValue::kString16);
    EXPECT_EQ(value.string16, u""sv);
    string.toTaggedValue(value);
    EXPECT_EQ(value.string16, nullptr);
    value.clear();
    EXPECT_EQ(value.flags, 0);
}

TEST(TaggedValue, CarriesStringsThroughAttributes) {
    Attributes attributes;
    FString string(u"old");
    EXPECT_TRUE(FString("ab").writeTo(&attributes, "name"));
    // The store fills in the value even for "other", so the string must go by the answer to keep
    // its text.
    EXPECT_FALSE(string.writeTo(&attributes, "other") || string.readFrom(&attributes, "other"));
    EXPECT_TRUE(holds(string, u"old"));
    EXPECT_TRUE(string.readFrom(&attributes, "name"));
    EXPECT_TRUE(holds(string, "ab"));
}

TEST(TaggedValue, IsNotReadWhenMemoryRunsOut) {
    const FTaggedValue values[] = {{.flags = FTaggedValue::kInteger, .integer = 7},
                                   {.flags = FTaggedValue::kFloat, .real = 0.25},
                                   {.flags = FTaggedValue::kString8, .string8 = "ab"},
                                   {.flags = FTaggedValue::kString16, .string16 = u"ab"}};
    for (const FTaggedValue& value : values) {
        LendingAttributes attributes;
        attributes.lent = value;
        FString string("old");
        // The lambda ends the shortage before the checks, which allocate memory themselves.
        const bool read = [&] {
            const MemoryShortage shortage;
            return string.readFrom(&attributes, "key");
        }();
        EXPECT_FALSE(read) << value.flags;
        EXPECT_TRUE(holds(string, "old"));
        // The failed read did not use up the lent value: the same one can be read once there is
        // memory.
        EXPECT_TRUE(string.readFrom(&attributes, "key"));
    }
}

} // namespace
} // namespace Kestrova
