/*
 * Starts and ends COM on the calling thread and makes objects through the class factories of
 * in-process servers. The handle that callers hold is the `IClassFactory` pointer itself under
 * another type, so it carries one COM reference, which `releaseComClassFactory` gives up.
 */
#include "platform/com.h"

#include <bit>

#include <objbase.h>

namespace Kestrova::Platform {

// Also true when the thread had COM already (S_FALSE), which needs its own `uninitializeCom`.
// False when the thread has another concurrency model.
bool initializeCom() {
    return SUCCEEDED(CoInitialize(nullptr));
}

void uninitializeCom() {
    CoUninitialize();
}

namespace {

IClassFactory* system(ComClassFactory* factory) {
    return reinterpret_cast<IClassFactory*>(factory);
}

} // namespace

ComClassFactory* getComClassFactory(const Uid& classId) {
    void* factory = nullptr;
    const HRESULT result = CoGetClassObject(std::bit_cast<GUID>(classId), CLSCTX_INPROC_SERVER, nullptr,
                                            IID_IClassFactory, &factory);
    if (FAILED(result) || !factory)
        return nullptr;

    // An object begins with the address of its table of operations, which lies in its library.
    HMODULE library;
    // Pinning keeps that library loaded until the process ends, so the table's address stays
    // valid.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       *static_cast<LPCWSTR*>(factory), &library);
    return reinterpret_cast<ComClassFactory*>(static_cast<IClassFactory*>(factory));
}

void* createComInstance(ComClassFactory* factory, const Uid& interfaceId) {
    void* object = nullptr;
    const HRESULT result =
        system(factory)->CreateInstance(nullptr, std::bit_cast<GUID>(interfaceId), &object);
    return SUCCEEDED(result) ? object : nullptr;
}

void releaseComClassFactory(ComClassFactory* factory) {
    system(factory)->Release();
}

} // namespace Kestrova::Platform
