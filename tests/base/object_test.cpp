#include "base/object.h"

#include "base/counted.h"

#include <quarn/plugin_factory.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace Kestrova {
namespace {

struct IShape : IUnknown {
    static constexpr Uid iid = Uid::fromWords(1, 1, 1, 1);
};

struct IRound : IShape {
    static constexpr Uid iid = Uid::fromWords(2, 2, 2, 2);
};

struct IPainted : IUnknown {
    static constexpr Uid iid = Uid::fromWords(3, 3, 3, 3);
};

struct Shape : FObject, IRound {
    QUARN_CLASS_NAME("Shape", FObject);
    QUARN_INTERFACES(FObject, IRound, IShape);
};

struct Ball : Shape, IPainted {
    QUARN_CLASS_NAME("Ball", Shape);
    QUARN_INTERFACES(Shape, IPainted);
};

/// An object of some other module.
struct Foreign : IPainted {
    Result queryInterface(const Uid* id, void** obj) override {
        return answerQuery<IPainted, IUnknown>(this, id, obj);
    }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
};

TEST(Object, IsDestroyedOnceEvenIfItsDestructorTakesAReference) {
    auto* const object = new Counted;
    std::vector<int32_t> countsInDestructor;
    object->onDestruction = [&] { countsInDestructor.push_back(referencesTo(object)); };

    EXPECT_EQ(object->addRef(), 2u);
    EXPECT_EQ(object->release(), 1u);
    EXPECT_TRUE(countsInDestructor.empty());
    EXPECT_EQ(object->release(), 0u);
    EXPECT_EQ(countsInDestructor, std::vector{-1000});
}

TEST(Object, IsDestroyedByWhicheverThreadReleasesItLast) {
    int destroyed = 0;
    {
        std::vector<std::jthread> threads;
        FPtr<Counted> object = makeOwned<Counted>();
        object->onDestruction = [&] { ++destroyed; };
        for (int index = 0; index < 4; ++index)
            threads.emplace_back([object] {
                for (int round = 0; round < 20'000; ++round)
                    referencesTo(object);
            });
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(Object, EveryInterfaceLeadsToEveryOtherOnOneCount) {
    const FPtr<Ball> ball = makeOwned<Ball>();
    FObject* const base = ball.get();
    IRound* const round = ball.get();
    IPainted* const painted = ball.get();
    const std::pair<Uid, void*> answers[] = {
        {IUnknown::iid, base}, {IUpdateListener::iid, base}, {FObject::iid, base},
        {IRound::iid, round},  {IShape::iid, round},         {IPainted::iid, painted},
    };
    for (IUnknown* const source : std::initializer_list<IUnknown*>{base, round, painted}) {
        void* found = nullptr;
        for (const auto& [id, expected] : answers) {
            ASSERT_EQ(source->queryInterface(&id, &found), kResultOk);
            EXPECT_EQ(found, expected);
            ASSERT_EQ(source->release(), 1u);
        }
        EXPECT_EQ(source->queryInterface(&IPluginComponent::iid, &found), kNoInterface);
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(source->queryInterface(nullptr, &found), kInvalidArgument);
        EXPECT_EQ(source->queryInterface(&IUnknown::iid, nullptr), kInvalidArgument);
    }

    EXPECT_EQ(queryAs<IPainted>(round), painted);
    EXPECT_FALSE(queryAs<IPluginComponent>(ball));
    EXPECT_FALSE(queryAs<IPainted>(FPtr<IUnknown>()));
    EXPECT_EQ(referencesTo(ball), 1u);

    EXPECT_TRUE(ball->isSameInstance(base));
    EXPECT_FALSE(ball->isSameInstance(round));
}

TEST(Object, KnowsItsClassAndItsBasesByName) {
    const FPtr<FObject> ball = makeOwned<Ball>();
    EXPECT_STREQ(ball->getClassName(), "Ball");
    EXPECT_TRUE(FObject().isA("FObject"));

    const struct {
        const char* name;
        bool own, ownOrBase;
    } cases[] = {{"Ball", true, true},   {"Shape", false, true}, {"FObject", false, true},
                 {"ball", false, false}, {"Bal", false, false},  {nullptr, false, false}};
    for (const auto& [name, own, ownOrBase] : cases) {
        EXPECT_EQ(ball->isA(name), own) << name;
        EXPECT_EQ(ball->isTypeOf(name, true), ownOrBase) << name;
    }
}

TEST(Object, CastsOnlyItsOwnKindAndHoldsNoReference) {
    const FPtr<Ball> ball = makeOwned<Ball>();
    const FPtr<IRound> shape = makeOwned<Shape>();
    IPainted* const painted = ball.get();
    Foreign foreign;

    EXPECT_TRUE(FObject::iid.isValid());
    EXPECT_EQ(FObject::fromUnknown<Ball>(painted), ball.get());
    EXPECT_EQ(FObject::fromUnknown<Shape>(painted), ball.get());
    EXPECT_EQ(FObject::fromUnknown<Ball>(shape.get()), nullptr);
    EXPECT_EQ(FObject::fromUnknown(&foreign), nullptr);
    EXPECT_EQ(FObject::fromUnknown(nullptr), nullptr);
    EXPECT_EQ(referencesTo(ball), 1u);
    EXPECT_EQ(referencesTo(shape), 1u);
}

/// Writes down the notifications that reach it, and those about it that reach its `Handler`.
struct Witness : FObject {
    struct Handler : IUpdateHandler {
        Result queryInterface(const Uid*, void**) override { return kNoInterface; }
        uint32_t addRef() override { return 2; }
        uint32_t release() override { return 1; }

        Result addDependent(FObject* object, IUpdateListener*) override { return note(object, "add"); }
        Result removeDependent(FObject* object, IUpdateListener*) override { return note(object, "remove"); }
        Result notifyChanged(FObject* object, int32_t message) override {
            return note(object, "now", message);
        }
        Result notifyChangedDeferred(FObject* object, int32_t message) override {
            return note(object, "later", message);
        }
    };

    static Result note(FObject* object, const std::string& what, int32_t message = 0) {
        static_cast<Witness*>(object)->log += what + std::to_string(message) + " ";
        return kResultFalse;
    }
    void onChangeNotified(int32_t message) override { note(this, "self", message); }

    std::string log;
};

TEST(Object, TellsTheUpdateHandlerOfChangesOrElseItself) {
    Witness::Handler handler;
    const struct {
        IUpdateHandler* installed;
        Result answer;
        const char* log;
    } cases[] = {{&handler, kResultFalse, "add0 now1 later2 remove0 "}, {nullptr, kResultOk, "self1 self2 "}};
    for (const auto& [installed, answer, log] : cases) {
        FObject::updateHandler = installed;
        Witness object;
        EXPECT_EQ(object.addDependent(&object), answer);
        object.notifyChanged(1);
        object.notifyChangedDeferred(2);
        EXPECT_EQ(object.removeDependent(&object), answer);
        EXPECT_EQ(object.log, log);
    }
}

FObject* singletons[4];

FObject* newSingleton(const char* name) {
    auto* const object = new Counted;
    object->onDestruction = [name] {
        FObject::lockSingletons();
        FObject::addSingleton(&singletons[3]);
        FObject::unlockSingletons();
        std::fprintf(stderr, "%s terminated=%d first=%s;", name, FObject::singletonsTerminated(),
                     singletons[0] ? "set" : "null");
    };
    return object;
}

void exitWithSingletons() {
    FObject::lockSingletons();
    for (const int index : {0, 1, 2})
        FObject::addSingleton(&singletons[index]);
    FObject::unlockSingletons();
    singletons[2] = newSingleton("second");
    singletons[0] = newSingleton("first");
    singletons[3] = newSingleton("late");
    std::exit(FObject::singletonsTerminated());
}

TEST(ObjectDeathTest, SingletonsAreReleasedInOrderAtTheEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithSingletons(), testing::ExitedWithCode(0),
                "first terminated=1 first=set;second terminated=1 first=null;$");
}

} // namespace
} // namespace Kestrova
