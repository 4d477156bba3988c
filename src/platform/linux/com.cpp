/*
 * Makes objects of classes whose servers are libraries named in the registry. A class id becomes a
 * key, the key's text gives the library's path, and the library's `DllGetClassObject` hands out a
 * factory, which then makes the instances. A thread gets a factory only while it has called
 * `initializeCom` more often than `uninitializeCom`.
 */
#include "platform/com.h"

#include "platform/files.h"
#include "platform/libraries.h"
#include "platform/linux/machine.h"
#include "platform/registry.h"

#include <cstdio>

namespace Kestrova::Platform {

/// The server shares no C++ class with us, only this layout.
struct ComClassFactory {
    static constexpr Uid iid = Uid::fromWords(0x00000001, 0x00000000, 0xC0000000, 0x00000046);

    // The order of the entries is the binary contract with the server. The first three are those
    // of `IUnknown`, so the two that are not called here must keep their places.
    struct Operations {
        void* queryInterface;
        void* addRef;
        uint32_t (*release)(ComClassFactory* self);
        Result (*createInstance)(ComClassFactory* self, IUnknown* outer, const Uid* interfaceId, void** obj);
    };
    const Operations* operations;
};

namespace {

thread_local int initializations = 0;

std::u16string serverKey(const Uid& classId) {
    const uint8_t* b = classId.bytes;
    // The longest key takes 59 characters and the terminator.
    char key[64];
    // The first three fields of an id are stored with the low byte first, so they print in
    // reverse: bytes 01 02 03 04 give 04030201. The last eight bytes print in order.
    std::snprintf(
        key, sizeof key,
        "CLSID\\{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}\\InprocServer32", b[3],
        b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return fromSystemText(key);
}

Library* loadServer(const Uid& classId) {
    const auto path = readRegistryText(RegistryRoot::classes, serverKey(classId), kDefaultRegistryValue);
    if (!path)
        return nullptr;
    // The path is tried as registered first, and only then as a name within the system folder.
    if (Library* library = loadLibrary(*path))
        return library;
    const auto system = systemFolder();
    return system ? loadLibrary(*system + u'\\' + *path) : nullptr;
}

} // namespace

bool initializeCom() {
    ++initializations;
    return true;
}

void uninitializeCom() {
    if (initializations > 0)
        --initializations;
}

ComClassFactory* getComClassFactory(const Uid& classId) {
    Library* server = initializations > 0 ? loadServer(classId) : nullptr;
    if (!server)
        return nullptr;

    using GetClassObject = Result(const Uid* classId, const Uid* interfaceId, void** obj);
    auto* getClassObject = reinterpret_cast<GetClassObject*>(findExport(server, "DllGetClassObject"));
    void* factory = nullptr;
    if (!getClassObject || getClassObject(&classId, &ComClassFactory::iid, &factory) != kResultOk)
        return nullptr;
    // The caller owns this reference and gives it back through `releaseComClassFactory`.
    return static_cast<ComClassFactory*>(factory);
}

void* createComInstance(ComClassFactory* factory, const Uid& interfaceId) {
    void* object = nullptr;
    const Result result = factory->operations->createInstance(factory, nullptr, &interfaceId, &object);
    return result == kResultOk ? object : nullptr;
}

void releaseComClassFactory(ComClassFactory* factory) {
    factory->operations->release(factory);
}

} // namespace Kestrova::Platform
