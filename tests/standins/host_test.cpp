#include "standins/host.h"

#include <gtest/gtest.h>

namespace Standin {
namespace {

template <class Interface>
Ref<Interface> create(IHostObjectFactory& factory) {
    // Stays null when the factory makes nothing, so a withheld service shows as an empty `Ref`.
    void* object = nullptr;
    factory.createObject(&Interface::iid, &object);
    return Ref<Interface>(static_cast<Interface*>(object));
}

TEST(Host, DispatchedMessageIsReadBackAndReleased) {
    Host host(nullptr, Host::Ticks::byHand);
    auto factory = query<IHostObjectFactory>(host.context());
    MessageLog log;

    auto message = create<IHostAttributeMessage>(*factory);
    message->setId("something");
    message->setInt("number", -1);
    message->setPointer("address", &log);
    message->setString("text", u"why");
    EXPECT_EQ(host.liveObjects(), 1);
    EXPECT_EQ(host.contextReferences(), 1);
    // `release()` leaves the test without a hold on the message, so the count of 0 below depends
    // on the dispatch giving it up.
    create<IHostMessageDispatcher>(*factory)->dispatch(&log, message.release());

    const Message expected{"something", {{"number", -1}, {"address", &log}, {"text", u"why"}}, true};
    EXPECT_EQ(log.take(), std::vector{expected});
    factory.reset();
    EXPECT_EQ(host.liveObjects(), 0);
    EXPECT_EQ(host.contextReferences(), 0);
}

TEST(Host, ServicesCanBeWithheldAndOutliveIt) {
    Ref<IHostObjectFactory> factory;
    {
        Host host;
        factory = query<IHostObjectFactory>(host.context());
        host.withhold(Host::Service::objectFactory);
        host.withhold(Host::Service::timer);
        EXPECT_FALSE(query<IHostObjectFactory>(host.context()));
        EXPECT_FALSE(create<IHostTimerService>(*factory));
        host.offer(Host::Service::timer);
    }
    EXPECT_TRUE(create<IHostTimerService>(*factory));
}

} // namespace
} // namespace Standin
