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
    if (FAILED(result) || !object)
        return nullptr;

    // An object begins with the address of its table of operations, which lies in its library.
    HMODULE library;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       *static_cast<LPCWSTR*>(object), &library);
    return object;
}

} // namespace Kestrova::Platform
