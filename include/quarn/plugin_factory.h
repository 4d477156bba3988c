// How a host gets at the classes of a plug-in library: its exports, its factory and the records
// that describe it. Quarn is such a library, and so is a module driver.
//
// A text in a record is a fixed array, filled with zeros behind its last character. One that fills
// its array has no terminator.
#pragma once

#include <quarn/unknown.h>

#include <cstddef>

namespace Kestrova {

/// Who made the library.
struct FactoryInfo {
    /// In `flags`: the classes are also described by `ClassInfoUnicode` records.
    static constexpr int32_t kUnicode = 16;

    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};
static_assert(sizeof(FactoryInfo) == 452 && offsetof(FactoryInfo, url) == 64 &&
              offsetof(FactoryInfo, email) == 320 && offsetof(FactoryInfo, flags) == 448);

/// One class that a factory can create.
struct ClassInfo {
    Uid cid;
    int32_t cardinality; ///< How many objects of the class are meant to exist at a time.
    char category[32];
    char name[64];
};
static_assert(sizeof(ClassInfo) == 116 && offsetof(ClassInfo, cardinality) == 16 &&
              offsetof(ClassInfo, category) == 20 && offsetof(ClassInfo, name) == 52);

/// `ClassInfo` with further fields, which Quarn leaves zero and never reads.
struct ClassInfo2 {
    Uid cid;
    int32_t cardinality;
    char category[32];
    char name[64];
    uint32_t extraFlags;
    char extraText1[128];
    char extraText2[64];
    char extraText3[64];
    char extraText4[64];
};
static_assert(sizeof(ClassInfo2) == 440 && offsetof(ClassInfo2, cardinality) == 16 &&
              offsetof(ClassInfo2, category) == 20 && offsetof(ClassInfo2, name) == 52 &&
              offsetof(ClassInfo2, extraFlags) == 116 && offsetof(ClassInfo2, extraText1) == 120 &&
              offsetof(ClassInfo2, extraText2) == 248 && offsetof(ClassInfo2, extraText3) == 312 &&
              offsetof(ClassInfo2, extraText4) == 376);

/// `ClassInfo2` with the name and the last three texts in UTF-16.
struct ClassInfoUnicode {
    Uid cid;
    int32_t cardinality;
    char category[32];
    char16_t name[64];
    uint32_t extraFlags;
    char extraText1[128];
    char16_t extraText2[64];
    char16_t extraText3[64];
    char16_t extraText4[64];
};
static_assert(sizeof(ClassInfoUnicode) == 696 && offsetof(ClassInfoUnicode, cardinality) == 16 &&
              offsetof(ClassInfoUnicode, category) == 20 && offsetof(ClassInfoUnicode, name) == 52 &&
              offsetof(ClassInfoUnicode, extraFlags) == 180 &&
              offsetof(ClassInfoUnicode, extraText1) == 184 &&
              offsetof(ClassInfoUnicode, extraText2) == 312 &&
              offsetof(ClassInfoUnicode, extraText3) == 440 && offsetof(ClassInfoUnicode, extraText4) == 568);

/// Lists the classes of a library and creates their objects, which may outlive it.
///
/// Asking for a class's record with a null `info` or an index that is not below `countClasses`
/// answers `kInvalidArgument`. A class described in UTF-16 only has no 8-bit records: those come back
/// all zero, with `kResultFalse`.
class IPluginFactory : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

    virtual Result getFactoryInfo(FactoryInfo* info) = 0;
    virtual int32_t countClasses() = 0;
    virtual Result getClassInfo(int32_t index, ClassInfo* info) = 0;
    /// Stores the interface `id` of a new object of the class `cid` in `*obj`, with the object's one
    /// reference. Stores null and answers `kNoInterface` when there is no such class or interface, or
    /// the object cannot be made. A null argument answers `kInvalidArgument`.
    virtual Result createInstance(const Uid* cid, const Uid* id, void** obj) = 0;

protected:
    ~IPluginFactory() = default;
};

class IPluginFactory2 : public IPluginFactory {
public:
    static constexpr Uid iid = Uid::fromWords(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

    virtual Result getClassInfo2(int32_t index, ClassInfo2* info) = 0;

protected:
    ~IPluginFactory2() = default;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    static constexpr Uid iid = Uid::fromWords(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

    virtual Result getClassInfoUnicode(int32_t index, ClassInfoUnicode* info) = 0;
    /// Quarn's factory needs no context, and answers `kNotImplemented`.
    virtual Result setHostContext(IUnknown* context) = 0;

protected:
    ~IPluginFactory3() = default;
};

/// An object that is set up after its creation and taken down before its last release. Both
/// operations answer `kResultOk` or `kResultFalse`.
class IPluginComponent : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

    /// `context` leads to the host's services.
    virtual Result initialize(IUnknown* context) = 0;
    virtual Result terminate() = 0;

protected:
    ~IPluginComponent() = default;
};

// The exports of a library, by name and type. No two calls of them may run at the same time, nor one
// beside the last release of the factory.

/// Call it after loading the library. Calls are counted.
inline constexpr char kInitDllName[] = "InitDll";
using InitDllFunction = bool();

/// Call it once for each `InitDll`, after releasing every object; one call too many answers false.
inline constexpr char kExitDllName[] = "ExitDll";
using ExitDllFunction = bool();

/// Answers the library's one factory, with a reference for the caller.
inline constexpr char kGetPluginFactoryName[] = "GetPluginFactory";
using GetPluginFactoryFunction = IPluginFactory*();

namespace Quarn {

/// The category of both of Quarn's classes.
inline constexpr char kQuarnCategory[] = "Quarn";

/// Finds, describes, opens and closes the installed drivers.
inline constexpr char kOksaManagerName[] = "Oksa Manager";
inline constexpr Uid kOksaManagerCid = Uid::fromWords(0x5A1B1C14, 0x57DA4822, 0x90C38837, 0x205D2BBE);

/// Creates the device manager.
inline constexpr char kDeviceManagerFactoryName[] = "Device Manager Factory";
inline constexpr Uid kDeviceManagerFactoryCid =
    Uid::fromWords(0x017271F6, 0xB589B041, 0x87BFEA78, 0xF289E116);

} // namespace Quarn
} // namespace Kestrova
