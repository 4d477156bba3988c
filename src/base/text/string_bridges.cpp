// Strings to and from tagged values and the string interfaces.
#include "base/text/string.h"

#include <quarn/strings.h>
#include <quarn/tagged_value.h>

namespace Kestrova {
namespace {

constexpr int32_t kTaggedFloatPrecision = 6;

} // namespace

FString::FString(const FTaggedValue& value) : FString() {
    fromTaggedValue(value);
}

FString::FString(IStringValue* value) : FString() {
    if (value)
        value->isWide() ? assign16(value->getText16()) : assign8(value->getText8());
}

bool FString::fromTaggedValue(const FTaggedValue& value) {
    switch (value.kind()) {
    case FTaggedValue::kString8: return assign8(value.string8);
    case FTaggedValue::kString16: return assign16(value.string16);
    case FTaggedValue::kInteger: return assignInt64(value.integer);
    case FTaggedValue::kFloat: return assignDouble(kTaggedFloatPrecision, value.real);
    default: truncate(0); return false;
    }
}

void FString::moveToTaggedValue(FTaggedValue& value) {
    toTaggedValueText(value);
    if (units)
        value.flags |= FTaggedValue::kOwner;
    units = nullptr;
    unitCount = 0;
}

void FString::toTaggedValue(FTaggedValue& value) const {
    if (wide)
        value.setString16(static_cast<const char16_t*>(units));
    else
        value.setString8(static_cast<const char*>(units));
}

void FString::toTaggedValueText(FTaggedValue& value) const {
    if (wide)
        value.setString16(text16());
    else
        value.setString8(text8());
}

bool FString::readFrom(IValueAttributes* attributes, const char* key) {
    FTaggedValue value;
    const bool read = attributes && attributes->getValue(key, &value) == kResultOk && fromTaggedValue(value);
    value.clear();
    return read;
}

bool FString::writeTo(IValueAttributes* attributes, const char* key) const {
    FTaggedValue borrowed;
    toTaggedValueText(borrowed);
    return attributes && attributes->setValue(key, &borrowed) == kResultOk;
}

void FString::toStringValue(IStringValue* target) const {
    if (target)
        wide ? target->setText16(text16()) : target->setText8(text8());
}

void FString::toStringResult(IStringResult* target) const {
    if (!target)
        return;
    if (!wide)
        return target->setText(text8());

    void* found = nullptr;
    if (target->queryInterface(&IStringValue::iid, &found) != kResultOk || !found)
        return target->setText(FString(*this).text8());
    auto* const value = static_cast<IStringValue*>(found);
    value->setText16(text16());
    value->release();
}

} // namespace Kestrova
