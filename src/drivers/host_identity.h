#pragma once

#include <quarn/host.h>

#include <atomic>

namespace Kestrova::Quarn {

/// Who the library says it is to the driver modules that it loads. There is one, whose count never
/// destroys it. Any thread may call it.
class QuarnHostIdentity final : public IHostIdentity {
public:
    static QuarnHostIdentity& instance();

    Result queryInterface(const Uid* id, void** obj) override;
    uint32_t addRef() override { return ++refCount; }
    uint32_t release() override { return --refCount; }

    const char16_t* getName() override { return u"Quarn"; }
    const char16_t* getInfoText() override { return u""; }
    const char16_t* getExtraText() override { return u""; }
    Result getInfo(void* /*buffer*/) override { return kNotImplemented; }
    int32_t getValue() override { return 0; }

private:
    constexpr QuarnHostIdentity() = default;

    std::atomic<uint32_t> refCount = 1;
};

} // namespace Kestrova::Quarn
