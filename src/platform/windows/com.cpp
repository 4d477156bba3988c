#include "platform/com.h"

#include <bit>

#include <objbase.h>

namespace Kestrova::Platform {

bool initializeCom() {
    return SUCCEEDED(CoInitialize(nullptr));
}

void uninitializeCom() {
    CoUninitialize();
}

void* createComObject(const Uid& classId, const Uid& interfaceId) {
    void* object = nullptr;
    const HRESULT result = CoCreateInstance(std::bit_cast<GUID>(classId), nullptr, CLSCTX_INPROC_SERVER,
                                            std::bit_cast<GUID>(interfaceId), &object);
    return SUCCEEDED(result) ? object : nullptr;
}

} // namespace Kestrova::Platform
