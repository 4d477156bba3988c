// The driver's flags, its ratio control and its handles.
#include "drivers/oksa_device.h"

#include "drivers/guarded.h"

namespace Kestrova::Quarn {
namespace {

constexpr double kNeutralRatio = 1.0;

/// Stands for a driver's handle, so that neither the detaching nor the last release of it can let an
/// exception out into the device layer.
class GuardedHandle final : public FObject, public IOksaDriverHandle {
public:
    QUARN_CLASS_NAME("GuardedHandle", FObject);
    // A handle has no id, so only `IUnknown` is asked for.
    Result queryInterface(const Uid* id, void** obj) override { return FObject::queryInterface(id, obj); }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    explicit GuardedHandle(FPtr<IOksaDriverHandle> handle) : handle(std::move(handle)) {}
    ~GuardedHandle() override { guardedReset(handle); }

    void detach(bool noReplacement) override {
        guarded([&] { handle->detach(noReplacement); });
    }

private:
    FPtr<IOksaDriverHandle> handle;
};

} // namespace

Result OksaDevice::queryStatusFlag(bool* value) const {
    if (!value || !channelDetails)
        return kResultFalse;
    uint32_t flag = 0;
    if (!guardedAnswer([&] { return (flag = channelDetails->getStatusFlag()) <= 1; }))
        return kResultFalse;
    *value = flag == 1;
    return kResultOk;
}

bool OksaDevice::queryOptionFlag(int32_t option) const {
    return channelDetails && guardedYes([&] { return channelDetails->getOptionFlag(option); });
}

double OksaDevice::getRatio() const {
    double ratio = kNeutralRatio;
    return ratioControl && guardedOk([&] { return ratioControl->getRatio(&ratio); }) ? ratio : kNeutralRatio;
}

bool OksaDevice::isRatioSupported(double ratio) const {
    return ratioControl ? guardedYes([&] { return ratioControl->isRatioSupported(ratio); })
                        : ratio == kNeutralRatio;
}

bool OksaDevice::setRatio(double ratio) {
    return ratioControl ? guardedOk([&] { return ratioControl->setRatio(ratio); }) : ratio == kNeutralRatio;
}

FPtr<IOksaDriverHandle> OksaDevice::acquireHandle() const {
    auto source = guardedQuery<IOksaHandleSource>(driver);
    FPtr<IOksaDriverHandle> handle;
    if (source)
        guarded([&] { handle = owned(source->acquireHandle()); });
    guardedReset(source);
    return handle ? makeOwned<GuardedHandle>(std::move(handle)) : nullptr;
}

} // namespace Kestrova::Quarn
