/*
 * Keeps a table of classes and answers a host's listing and creation calls from it. Each way of
 * registering ends in `append`, which stores the class's records beside the function that makes
 * its objects. Listing goes by index through `entryAt`, creation by class id. The table has no
 * lock, and appending may move its entries, which is why it must be complete before other threads
 * use it.
 */
#include "module/plugin_factory.h"

#include "base/ptr.h"
#include "base/query.h"
#include "base/thread/atomic.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Kestrova {
namespace {

/// Copies up to the terminator, if there is one, into an array that is all zero.
template <class Unit, size_t size>
void copyText(const char (&from)[size], Unit (&to)[size]) {
    // Where `char` is signed, the byte 0xE9 is negative and would widen to 0xFFE9. Going through
    // `unsigned char` gives 0x00E9.
    for (size_t index = 0; index < size && from[index]; ++index)
        to[index] = static_cast<Unit>(static_cast<unsigned char>(from[index]));
}

ClassInfoUnicode widen(const ClassInfo2& narrow) {
    ClassInfoUnicode wide{};
    wide.cid = narrow.cid;
    wide.cardinality = narrow.cardinality;
    wide.extraFlags = narrow.extraFlags;
    copyText(narrow.category, wide.category);
    copyText(narrow.name, wide.name);
    copyText(narrow.extraText1, wide.extraText1);
    copyText(narrow.extraText2, wide.extraText2);
    copyText(narrow.extraText3, wide.extraText3);
    copyText(narrow.extraText4, wide.extraText4);
    return wide;
}

} // namespace

bool PluginFactory::registerClass(const ClassInfo* info, CreateFunction create, void* context) {
    if (!info)
        return false;
    // Zeroed first, because the copy fills only the part that the shorter record has.
    ClassInfo2 extended{};
    std::memcpy(&extended, info, sizeof *info);
    return registerClass(&extended, create, context);
}

bool PluginFactory::registerClass(const ClassInfo2* info, CreateFunction create, void* context) {
    return info && create && append({*info, widen(*info), create, context, false});
}

bool PluginFactory::registerClass(const ClassInfoUnicode* info, CreateFunction create, void* context) {
    // The narrow record stays empty, and the flag makes the narrow queries answer `kResultFalse`.
    return info && create && append({{}, *info, create, context, true});
}

bool PluginFactory::append(const ClassEntry& entry) {
    try {
        classes.push_back(entry);
        return true;
    } catch (const std::bad_alloc&) {
        // A failed `push_back` leaves the table as it was, so the classes already registered
        // remain usable.
        return false;
    }
}

Result PluginFactory::queryInterface(const Uid* id, void** obj) {
    return answerQuery<IPluginFactory, IPluginFactory2, IPluginFactory3, IUnknown>(this, id, obj);
}

uint32_t PluginFactory::addRef() {
    return atomicAdd(refCount, 1);
}

uint32_t PluginFactory::release() {
    // The decision rests on the count this call reached, not on a second read, so only one thread
    // can see 0. The local also serves the return, when `refCount` may be gone.
    const int32_t remaining = atomicAdd(refCount, -1);
    if (remaining == 0)
        delete this;
    return remaining;
}

Result PluginFactory::getFactoryInfo(FactoryInfo* info) {
    if (info)
        *info = factoryInfo;
    return kResultOk;
}

int32_t PluginFactory::countClasses() {
    return static_cast<int32_t>(classes.size());
}

const PluginFactory::ClassEntry* PluginFactory::entryAt(int32_t index) const {
    // The pointer leads into the vector, so it holds only until the next registration.
    return index >= 0 && index < std::ssize(classes) ? &classes[index] : nullptr;
}

// A `ClassInfo` is the beginning of a `ClassInfo2`.
template <class Record>
Result PluginFactory::copyNarrowRecord(int32_t index, Record* info) const {
    const ClassEntry* const entry = entryAt(index);
    if (!entry || !info)
        return kInvalidArgument;
    // The caller's record type sets the length: a `ClassInfo` receives just the beginning of the
    // stored record.
    std::memcpy(info, &entry->narrow, sizeof *info);
    return entry->utf16Only ? kResultFalse : kResultOk;
}

Result PluginFactory::getClassInfo(int32_t index, ClassInfo* info) {
    return copyNarrowRecord(index, info);
}

Result PluginFactory::getClassInfo2(int32_t index, ClassInfo2* info) {
    return copyNarrowRecord(index, info);
}

Result PluginFactory::getClassInfoUnicode(int32_t index, ClassInfoUnicode* info) {
    const ClassEntry* const entry = entryAt(index);
    if (!entry || !info)
        return kInvalidArgument;
    *info = entry->wide;
    return kResultOk;
}

IUnknown* PluginFactory::ClassEntry::newObject() const noexcept {
    try {
        return create(context);
    } catch (...) {
        return nullptr;
    }
}

Result PluginFactory::createInstance(const Uid* cid, const Uid* id, void** obj) {
    // Cleared before any check, so that every failure leaves the caller with null.
    if (obj)
        *obj = nullptr;
    if (!cid || !id || !obj)
        return kInvalidArgument;

    // The wide id is compared because a UTF-16 class has an all-zero narrow record. If an id was
    // registered twice, the first entry wins.
    const auto entry = std::ranges::find(classes, *cid, [](const ClassEntry& each) { return each.wide.cid; });
    if (entry == classes.end())
        return kNoInterface;

    // Holds the creation reference until the return. The caller keeps the one that
    // `queryInterface` adds, and an object that lacks the interface is let go.
    const FPtr<IUnknown> object = owned(entry->newObject());
    void* wanted = nullptr;
    if (!object || object->queryInterface(id, &wanted) != kResultOk)
        return kNoInterface;
    *obj = wanted;
    return kResultOk;
}

Result PluginFactory::setHostContext(IUnknown*) {
    return kNotImplemented;
}

} // namespace Kestrova
