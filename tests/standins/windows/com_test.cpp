/*
 * Creates the loopback driver through COM by its class id. That must succeed while a machine has
 * the class installed and fail once the machine is gone.
 */
#include "standins/loopback/library.h"
#include "standins/machine.h"

#include <gtest/gtest.h>

#include <objbase.h>

namespace Standin {

TEST(ClassicDriver, IsCreatedByComUntilItsMachineGoes) {
    constexpr wchar_t kClassId[] = L"{0B7E3C52-94D1-4F68-8A2E-C5197D40B3F6}";
    CLSID classId;
    ASSERT_EQ(CLSIDFromString(kClassId, &classId), S_OK);
    void* driver = nullptr;
    const auto create = [&] {
        CoInitialize(nullptr);
        const HRESULT result = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, classId, &driver);
        // Released before COM is shut down, which may unload the driver's library.
        if (driver)
            static_cast<IOksaDriver*>(driver)->release();
        CoUninitialize();
        return result;
    };

    // Keeps the library loaded throughout, so its records outlast the COM calls and can be read
    // afterwards.
    const LoopbackLibrary loopback(QUARN_LOOPBACK_FILE);
    {
        Machine machine;
        machine.installClassic(
            {.server = QUARN_LOOPBACK_FILE, .classId = std::filesystem::path(kClassId).string()});
        EXPECT_EQ(create(), S_OK);
    }
    EXPECT_EQ(loopback->records().count(Call::create), 1);
    EXPECT_EQ(loopback->liveObjects(), 0);
    EXPECT_EQ(create(), REGDB_E_CLASSNOTREG);
}

} // namespace Standin
