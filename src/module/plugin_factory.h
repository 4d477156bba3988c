#pragma once

#include <quarn/plugin_factory.h>

#include <vector>

namespace Kestrova {

/// A table of classes behind the factory interfaces. Its maker holds the first reference.
///
/// Register every class before the factory is handed out; after that, any thread may call it.
/// No operation throws.
class PluginFactory : public IPluginFactory3 {
public:
    /// Answers a new object with one reference, or null. One that throws counts as answering null.
    using CreateFunction = IUnknown* (*)(void* context);

    explicit PluginFactory(const FactoryInfo& info) : factoryInfo(info) {}
    PluginFactory(const PluginFactory&) = delete;
    PluginFactory& operator=(const PluginFactory&) = delete;

    /// Appends a class. False, adding nothing, without a record, a function or the memory for them.
    /// The UTF-16 record of a class is made from its 8-bit one by reading the bytes as Latin-1.
    bool registerClass(const ClassInfo* info, CreateFunction create, void* context = nullptr);
    bool registerClass(const ClassInfo2* info, CreateFunction create, void* context = nullptr);
    bool registerClass(const ClassInfoUnicode* info, CreateFunction create, void* context = nullptr);

    Result queryInterface(const Uid* id, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    Result getFactoryInfo(FactoryInfo* info) override;
    int32_t countClasses() override;
    Result getClassInfo(int32_t index, ClassInfo* info) override;
    Result createInstance(const Uid* cid, const Uid* id, void** obj) override;
    Result getClassInfo2(int32_t index, ClassInfo2* info) override;
    Result getClassInfoUnicode(int32_t index, ClassInfoUnicode* info) override;
    Result setHostContext(IUnknown* context) override;

protected:
    virtual ~PluginFactory() = default;

private:
    struct ClassEntry {
        ClassInfo2 narrow; ///< All zero when `utf16Only`.
        ClassInfoUnicode wide;
        CreateFunction create;
        void* context;
        bool utf16Only;

        IUnknown* newObject() const noexcept;
    };

    bool append(const ClassEntry& entry);
    const ClassEntry* entryAt(int32_t index) const;
    template <class Record>
    Result copyNarrowRecord(int32_t index, Record* info) const;

    int32_t refCount = 1; ///< Any thread changes it, through `atomicAdd`.
    const FactoryInfo factoryInfo;
    std::vector<ClassEntry> classes;
};

} // namespace Kestrova
