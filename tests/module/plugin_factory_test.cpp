/*
 * Tests a plugin factory from registration to creation: which records it accepts, how it converts
 * them between the three forms, and who owns the objects it makes. The fixture passes the address
 * of `alive` as the context of its classes, and Component counts itself there, so a leaked object
 * shows as a count above 0. Records are compared as raw bytes after being filled with a pattern,
 * so a byte that a getter leaves unwritten shows too.
 */
#include "module/plugin_factory.h"

#include "base/counted.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace Kestrova {
namespace {

constexpr Uid cid(uint32_t number) {
    return Uid::fromWords(1, 2, 3, number);
}

/// Its context is the number of its kind that are alive.
struct Component : FObject, IPluginComponent {
    QUARN_INTERFACES(FObject, IPluginComponent);

    // The context has to point to an int that outlives the object. The cast selects the IUnknown
    // that belongs to the FObject base.
    static IUnknown* create(void* context) {
        return static_cast<FObject*>(new Component(*static_cast<int*>(context)));
    }
    // Inside the parentheses `alive` is the parameter. The increment yields the same int, so the
    // member refers to the caller's counter and not to a copy.
    explicit Component(int& alive) : alive(++alive) {}
    ~Component() override { --alive; }

    Result initialize(IUnknown*) override { return kResultOk; }
    Result terminate() override { return kResultOk; }

    int& alive;
};

// Meant for plain records only, as it overwrites the whole object.
template <class Record>
Record dirty() {
    Record record;
    std::memset(&record, 0x55, sizeof record);
    return record;
}

// Takes in padding and the characters behind a terminator, which a comparison of the texts would
// miss.
template <class Record>
bool sameBytes(const Record& a, const Record& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Factory : testing::Test {
    void add(const Uid& id, PluginFactory::CreateFunction create) {
        const ClassInfo info{id, 1, "Category", "Name"};
        // A failed assertion here leaves only `add`; the calling test goes on.
        ASSERT_TRUE(factory->registerClass(&info, create, &alive));
    }

    // Declared before the factory, so it is destroyed after it and the context stays valid for the
    // factory's whole life.
    int alive = 0;
    const FPtr<PluginFactory> factory = makeOwned<PluginFactory>(FactoryInfo{});
};

TEST_F(Factory, AnswersItsInterfacesAndNoOther) {
    for (const Uid& id : {IUnknown::iid, IPluginFactory::iid, IPluginFactory2::iid, IPluginFactory3::iid}) {
        void* found = nullptr;
        ASSERT_EQ(factory->queryInterface(&id, &found), kResultOk);
        EXPECT_EQ(found, factory.get());
        // The query added a reference; giving it back leaves the one that the fixture holds.
        EXPECT_EQ(factory->release(), 1u);
    }
    // Starts as something other than null, to show that a failed query clears it.
    void* found = this;
    EXPECT_EQ(factory->queryInterface(&FObject::iid, &found), kNoInterface);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(factory->queryInterface(nullptr, &found), kInvalidArgument);
    EXPECT_EQ(factory->queryInterface(&IUnknown::iid, nullptr), kInvalidArgument);
}

TEST_F(Factory, DescribesAClassInEveryForm) {
    const ClassInfo registered{cid(1), 7, "Category", "Name"};
    // Passes no context, which is enough as long as no Component is created.
    ASSERT_TRUE(factory->registerClass(&registered, Component::create));

    auto info = dirty<ClassInfo>();
    auto info2 = dirty<ClassInfo2>();
    auto wide = dirty<ClassInfoUnicode>();
    EXPECT_EQ(factory->getClassInfo(0, &info), kResultOk);
    EXPECT_EQ(factory->getClassInfo2(0, &info2), kResultOk);
    EXPECT_EQ(factory->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_TRUE(sameBytes(info, registered));
    // The fields that a ClassInfo lacks come out as zero and empty texts.
    EXPECT_TRUE(sameBytes(info2, {cid(1), 7, "Category", "Name", 0, "", "", "", ""}));
    EXPECT_TRUE(sameBytes(wide, {cid(1), 7, "Category", u"Name", 0, "", u"", u"", u""}));
}

TEST_F(Factory, WidensEachTextToItsTerminatorOrTheEndOfItsArray) {
    // The 8-bit form comes back with its tails, such as "here" behind the terminator, while the
    // wide form stops at the terminator and is zero from there on. The byte F6 becomes U+00F6, the
    // character of the same number.
    ClassInfo2 registered{cid(1), 1, "Cut\0here", "", 9, "one", "tw\xF6", "three\0more", "four"};
    ClassInfoUnicode expected{cid(1), 1, "Cut", u"", 9, "one", u"tw\u00F6", u"three", u"four"};
    // Fills the name to its last element, so there is no terminator to stop at.
    std::ranges::fill(registered.name, 'n');
    std::ranges::fill(expected.name, u'n');
    ASSERT_TRUE(factory->registerClass(&registered, Component::create));

    auto info2 = dirty<ClassInfo2>();
    auto wide = dirty<ClassInfoUnicode>();
    factory->getClassInfo2(0, &info2);
    factory->getClassInfoUnicode(0, &wide);
    EXPECT_TRUE(sameBytes(info2, registered));
    EXPECT_TRUE(sameBytes(wide, expected));
}

TEST_F(Factory, AUtf16ClassHasNoEightBitRecordsButCanBeCreated) {
    const ClassInfoUnicode registered{cid(1), 1, "Category", u"\u03A9", 9, "1", u"2", u"3", u"4"};
    ASSERT_TRUE(factory->registerClass(&registered, Component::create, &alive));

    auto info = dirty<ClassInfo>();
    auto info2 = dirty<ClassInfo2>();
    auto wide = dirty<ClassInfoUnicode>();
    // The name has no 8-bit form, so both narrow getters decline, and they clear the record
    // instead of leaving the pattern in it.
    EXPECT_EQ(factory->getClassInfo(0, &info), kResultFalse);
    EXPECT_EQ(factory->getClassInfo2(0, &info2), kResultFalse);
    EXPECT_EQ(factory->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_TRUE(sameBytes(info, {}));
    EXPECT_TRUE(sameBytes(info2, {}));
    EXPECT_TRUE(sameBytes(wide, registered));

    void* object = nullptr;
    ASSERT_EQ(factory->createInstance(&registered.cid, &IUnknown::iid, &object), kResultOk);
    // The caller owns the reference that creation hands out.
    static_cast<IUnknown*>(object)->release();
}

TEST_F(Factory, RefusesMissingRecordsAndBadIndices) {
    // The record type is deduced from the getter, so one body covers all three forms. It relies on
    // exactly one registered class, which makes 1 the first index past the end.
    const auto check = [&]<class Record>(Result (PluginFactory::*get)(int32_t, Record*)) {
        Record record{};
        EXPECT_FALSE(factory->registerClass(&record, nullptr));
        // The cast picks the overload, which a bare nullptr would not settle.
        EXPECT_FALSE(factory->registerClass(static_cast<Record*>(nullptr), Component::create));
        EXPECT_EQ(((*factory).*get)(-1, &record), kInvalidArgument);
        EXPECT_EQ(((*factory).*get)(1, &record), kInvalidArgument);
        EXPECT_EQ(((*factory).*get)(0, nullptr), kInvalidArgument);
    };
    add(cid(1), Component::create);
    check(&PluginFactory::getClassInfo);
    check(&PluginFactory::getClassInfo2);
    check(&PluginFactory::getClassInfoUnicode);
    // None of the refused registrations may have added a class.
    EXPECT_EQ(factory->countClasses(), 1);
    EXPECT_EQ(factory->getFactoryInfo(nullptr), kResultOk);
}

TEST_F(Factory, CreatesTheFirstClassOfAnIdWithOneReference) {
    const auto createNothing = [](void*) -> IUnknown* { return nullptr; };
    constexpr Uid wanted = cid(2);
    // An id may be registered twice. If the later entry won, `createNothing` would run and the
    // creation would fail.
    add(cid(1), createNothing);
    add(wanted, Component::create);
    add(wanted, createNothing);

    void* object = nullptr;
    ASSERT_EQ(factory->createInstance(&wanted, &IPluginComponent::iid, &object), kResultOk);
    auto* const component = static_cast<IPluginComponent*>(object);
    EXPECT_EQ(component->initialize(nullptr), kResultOk);
    EXPECT_EQ(alive, 1);
    // Zero shows that the object had a single reference: the factory kept none from creating it or
    // from the query.
    EXPECT_EQ(component->release(), 0u);
    EXPECT_EQ(alive, 0);
}

TEST_F(Factory, AFailedCreationLeavesNullAndNoObject) {
    constexpr Uid sound = cid(1), barren = cid(2), throwing = cid(3), unknown = cid(4);
    add(sound, Component::create);
    add(barren, [](void*) -> IUnknown* { return nullptr; });
    // The exception has to end inside the factory and come out as a result code.
    add(throwing, [](void*) -> IUnknown* { throw std::bad_alloc(); });

    const struct {
        const char* what;
        const Uid* cid;
        const Uid* id;
        Result expected;
    } cases[] = {
        {"unknown class", &unknown, &IUnknown::iid, kNoInterface},
        {"unknown interface", &sound, &IPluginFactory::iid, kNoInterface},
        {"no object", &barren, &IUnknown::iid, kNoInterface},
        {"exception", &throwing, &IUnknown::iid, kNoInterface},
        {"null class", nullptr, &IUnknown::iid, kInvalidArgument},
        {"null interface", &sound, nullptr, kInvalidArgument},
    };
    for (const auto& each : cases) {
        // Set to a non-null value before each call, so the null afterwards has to come from the
        // factory.
        void* object = this;
        EXPECT_EQ(factory->createInstance(each.cid, each.id, &object), each.expected) << each.what;
        EXPECT_EQ(object, nullptr) << each.what;
    }
    EXPECT_EQ(factory->createInstance(&sound, &IUnknown::iid, nullptr), kInvalidArgument);
    // With the unknown interface a Component may be created before the query fails; it has to be
    // gone by now.
    EXPECT_EQ(alive, 0);
}

} // namespace
} // namespace Kestrova
