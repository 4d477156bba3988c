// The driver's flags, its ratio control and its handles.
#include "drivers/oksa_device.h"

namespace Kestrova::Quarn {
namespace {

constexpr double kNeutralRatio = 1.0;

} // namespace

Result OksaDevice::queryStatusFlag(bool* value) const {
    if (!value || !channelDetails)
        return kResultFalse;
    const uint32_t flag = channelDetails->getStatusFlag();
    if (flag > 1)
        return kResultFalse;
    *value = flag == 1;
    return kResultOk;
}

bool OksaDevice::queryOptionFlag(int32_t option) const {
    return channelDetails && channelDetails->getOptionFlag(option) == kOksaYes;
}

double OksaDevice::getRatio() const {
    double ratio = kNeutralRatio;
    return ratioControl && ratioControl->getRatio(&ratio) == kOksaOk ? ratio : kNeutralRatio;
}

bool OksaDevice::isRatioSupported(double ratio) const {
    return ratioControl ? ratioControl->isRatioSupported(ratio) == kOksaYes : ratio == kNeutralRatio;
}

bool OksaDevice::setRatio(double ratio) {
    return ratioControl ? ratioControl->setRatio(ratio) == kOksaOk : ratio == kNeutralRatio;
}

FPtr<IOksaDriverHandle> OksaDevice::acquireHandle() const {
    const auto source = queryAs<IOksaHandleSource>(driver);
    return owned(source ? source->acquireHandle() : nullptr);
}

} // namespace Kestrova::Quarn
