#pragma once

#include "base/object.h"
#include "base/text/string.h"

#include <quarn/strings.h>

namespace Kestrova {

/// An `FString` that other components can write and read, such as the receiver of a driver's error text.
/// It may live in its maker's scope, provided that every reference handed out has come back by its end.
class StringObject : public FObject, public FString, public IStringResult, public IStringValue {
public:
    QUARN_CLASS_NAME("StringObject", FObject);
    QUARN_INTERFACES(FObject, IStringResult, IStringValue);

    void setText(const char* newText) override { assign8(newText); }

    void setText8(const char* newText) override { assign8(newText); }
    void setText16(const char16_t* newText) override { assign16(newText); }
    const char* getText8() override { return text8(); }
    const char16_t* getText16() override { return text16(); }
    void take(void* buffer, bool asWide) override { FString::take(buffer, asWide); }
    bool isWide() const override { return FString::isWide(); }

    using FString::take;
};

} // namespace Kestrova
