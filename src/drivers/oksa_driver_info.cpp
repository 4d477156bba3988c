#include "drivers/oksa_driver_info.h"

#include "drivers/guarded.h"
#include "drivers/texts.h"
#include "platform/com.h"

namespace Kestrova::Quarn {
namespace {

/// The class is asked for itself as the interface. Each step leads into the driver's library.
IOksaDriver* createClassicDriver(const Uid& classId) {
    Platform::ComClassFactory* factory = nullptr;
    guarded([&] { factory = Platform::getComClassFactory(classId); });
    if (!factory)
        return nullptr;
    // A creation that throws gives no driver: what it may have stored can be neither trusted nor let go of.
    void* driver = nullptr;
    guarded([&] { driver = Platform::createComInstance(factory, classId); });
    guarded([&] { Platform::releaseComClassFactory(factory); });
    return static_cast<IOksaDriver*>(driver);
}

} // namespace

void OksaDriverInfo::setId(const char* text) {
    id = text ? text : "";
    if (name.empty())
        name = widen(id);
}

FUID OksaDriverInfo::getClassId() const {
    FUID classId;
    classId.fromString(classIdText.c_str());
    return classId;
}

void OksaDriverInfo::setClassId(const FUID& classId) {
    char text[FUID::kStringSize];
    classId.toString(text);
    classIdText = text;
}

bool OksaDriverInfo::setClassId(const char* registryText) {
    FUID classId;
    if (!classId.fromRegistryString(registryText))
        return false;
    setClassId(classId);
    return true;
}

IOksaDriver* OksaDriverInfo::createInstance() const {
    const FUID classId = getClassId();
    if (isClassic())
        return createClassicDriver(classId);

    void* driver = nullptr;
    IPluginFactory* factory = module->getFactory();
    if (!factory || factory->createInstance(&classId, &IOksaDriver::iid, &driver) != kResultOk)
        return nullptr;
    return static_cast<IOksaDriver*>(driver);
}

} // namespace Kestrova::Quarn
