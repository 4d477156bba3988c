/*
 * Checks channels made directly, for sample formats and the lifetime of names, and then the
 * channel lists that a device builds from a scripted driver. The driver's channels, groups and
 * refusals must be set before open(), which is when the device reads them; a later change shows
 * only after another open().
 */
#include "drivers/oksa_channel.h"

#include "drivers/scripted_driver.h"

namespace Kestrova::Quarn {
namespace {

// Takes a plain number, so that tests can also pass types that have no format.
FPtr<OksaChannel> channelOfType(int32_t type, int32_t validBits) {
    return makeOwned<OksaChannel>(0, OksaSampleType{type}, validBits, 0, nullptr, nullptr, nullptr, 0);
}

// Adding 16 to a big-endian type gives its little-endian twin. Types 8 to 11 hold fewer valid bits
// in a container of 32, and the shift is the difference: 32 - 18 = 14 for type 9. A told number of
// valid bits is used for types 1 to 3 only; the others keep their own, so type 11 stays at 24 when
// told 21.
TEST(OksaChannel, KnowsEachSampleFormatInBothByteOrders) {
    const struct {
        int32_t bigEndianType;
        uint32_t containerBits, shiftBits;
        int32_t validBits, validBitsWhenTold21;
    } cases[] = {{0, 16, 0, 16, 16},  {1, 24, 0, 24, 21},  {2, 32, 0, 32, 21},   {3, 32, 0, 32, 21},
                 {8, 32, 16, 16, 16}, {9, 32, 14, 18, 18}, {10, 32, 12, 20, 20}, {11, 32, 8, 24, 24}};
    for (const auto& format : cases) {
        for (const int32_t type : {format.bigEndianType, format.bigEndianType + 16}) {
            SCOPED_TRACE(type);
            const auto channel = channelOfType(type, 0);
            EXPECT_EQ(channel->containerBits(), format.containerBits);
            EXPECT_EQ(channel->bytesPerSample() * 8, format.containerBits);
            EXPECT_EQ(channel->shiftBits(), format.shiftBits);
            EXPECT_EQ(channel->isBigEndian(), type == format.bigEndianType);
            EXPECT_EQ(channel->isFloat32(), format.bigEndianType == 3);
            EXPECT_EQ(channel->getValidBits(), format.validBits);
            EXPECT_EQ(channelOfType(type, 21)->getValidBits(), format.validBitsWhenTold21);
        }
    }
}

// These numbers lie in the gaps of the table above or outside it. A size of zero marks them, the
// told valid bits come back unchanged, and they count as big-endian even above 16.
TEST(OksaChannel, AnUnsupportedFormatHasNoSize) {
    for (const int32_t type : {-1, 4, 12, 20, 28, 35}) {
        const auto channel = channelOfType(type, 21);
        EXPECT_EQ(channel->bytesPerSample(), 0u) << type;
        EXPECT_EQ(channel->shiftBits(), 0u) << type;
        EXPECT_TRUE(channel->isBigEndian()) << type;
        EXPECT_EQ(channel->getValidBits(), 21) << type;
    }
}

TEST(OksaChannel, NamesThatWereHandedOutOutlastChanges) {
    const auto channel =
        makeOwned<OksaChannel>(0, OksaSampleType::int16, 0, 0, u"Gro\u00DFe Trommel, links", "", u"", 0);
    // Both pointers are read again after the changes, so the channel must keep the old texts alive
    // and not write over them.
    const char16_t* name = channel->getName();
    const char* name8 = channel->getName8();

    // Appending changes both names, whereas setName replaces only the wide one: the 8-bit name
    // keeps its text and the "!".
    channel->appendName(u"!");
    channel->setName(u"Kick");

    EXPECT_EQ(std::u16string(channel->getName()), u"Kick");
    // Split, because the "e" would otherwise be read as another digit of the hexadecimal escape.
    EXPECT_STREQ(channel->getName8(), "Gro\xDF"
                                      "e Trommel, links!");
    EXPECT_EQ(std::u16string(name), u"Gro\u00DFe Trommel, links");
    EXPECT_STREQ(name8, "Gro\xDF"
                        "e Trommel, links");
}

using WrapperChannels = WrapperTest;

std::vector<std::string> namesOf(const OksaDevice::Channels& channels) {
    std::vector<std::string> names;
    for (const FPtr<OksaChannel>& channel : channels)
        names.push_back(narrow(channel->getName()));
    return names;
}

// Numbers are positions counted from 1, so B gets one too although it is unique. The outputs stay
// as they are: "A" and "a" differ, and an equal name among the inputs does not matter. Lookups go
// by the numbered name, so plain "A" finds nothing.
TEST_F(WrapperChannels, OneRepeatedNameNumbersAllOfThatDirection) {
    driver->inputs = ScriptedDriver::channels({"A", "B", "A"});
    driver->outputs = ScriptedDriver::channels({"A", "a"});
    open();

    EXPECT_EQ(namesOf(device->getInputs()), (Calls{"A - 1", "B - 2", "A - 3"}));
    EXPECT_EQ(namesOf(device->getOutputs()), (Calls{"A", "a"}));
    EXPECT_EQ(device->findInputChannel("A - 3"), device->getInputChannel(2));
    EXPECT_EQ(device->findOutputChannel("a"), device->getOutputChannel(1));
    EXPECT_EQ(device->findInputChannel("A"), nullptr);
    EXPECT_EQ(device->findInputChannel(nullptr), nullptr);
    EXPECT_EQ(device->getInputChannel(3), nullptr);
    EXPECT_EQ(device->getOutputChannel(-1), nullptr);
}

TEST_F(WrapperChannels, AChannelThatFailsEndsItsDirection) {
    driver->inputs = ScriptedDriver::channels({"A", "B", "C"});
    // The key names the call, then 1 for an input, then the index. With B refused, C is not listed
    // either, so that positions have no gaps.
    driver->answers["getChannelInfo 1 1"] = ScriptedDriver::kRefuse;
    open();
    EXPECT_EQ(namesOf(device->getInputs()), Calls{"A"});
    EXPECT_EQ(device->getOutputs().count(), 2);

    // Without the counts there are no channels in either direction.
    driver->answers["getChannels"] = ScriptedDriver::kRefuse;
    open();
    EXPECT_EQ(device->getInputs().count() + device->getOutputs().count(), 0);
}

// Five equal inputs, of which the first is complete and the others each lack something: a group
// whose name is refused (0), one past the end (2), a negative one (-1), and, for the last input,
// the details as a whole.
TEST_F(WrapperChannels, DetailsAreUsedWhereTheDriverGivesThem) {
    driver->optionalInterfaces = {IOksaChannelDetails::iid};
    driver->groups = {u"Refused", u"Analogue"};
    driver->answers["getGroupName 0"] = ScriptedDriver::kRefuse;
    driver->answers["getChannelDetails 1 4"] = ScriptedDriver::kRefuse;
    driver->inputs.assign(5, {{0, 0, 0, 7, OksaSampleType::int32, "Plain"}, "Key", 1, 20, 99, u"Wide"});
    driver->inputs[1].groupIndex = 0;
    driver->inputs[2].groupIndex = 2;
    driver->inputs[3].groupIndex = -1;
    open();

    const OksaChannel& detailed = *device->getInputChannel(0);
    // The wide name is numbered since the inputs share it, but the 8-bit name from the details is
    // left alone.
    EXPECT_EQ(std::u16string(detailed.getName()), u"Wide - 1");
    EXPECT_STREQ(detailed.getName8(), "Key");
    EXPECT_EQ(std::u16string(detailed.getGroupName()), u"Analogue");
    EXPECT_EQ(detailed.getGroup(), 7);
    EXPECT_EQ(detailed.getValidBits(), 20);
    EXPECT_EQ(detailed.getDetailValue(), 99u);

    for (int32_t index = 1; index < 5; ++index)
        EXPECT_EQ(std::u16string(device->getInputChannel(index)->getGroupName()), u"") << index;

    // With its details refused, the channel falls back on the basic information: the name "Plain",
    // numbered by position, and the 32 valid bits of its sample type.
    const OksaChannel& plain = *device->getInputChannel(4);
    EXPECT_EQ(plain.getChannel(), 4);
    EXPECT_STREQ(plain.getName8(), "Plain - 5");
    EXPECT_EQ(plain.getValidBits(), 32);
    EXPECT_EQ(plain.getDetailValue(), 0u);
}

// Each text fills its field to the last character, so reading must stop at the field's size. A
// search for a terminator would run from the 32 n's on into the k's of the next field.
TEST_F(WrapperChannels, TextsWithoutATerminatorEndWithTheirField) {
    driver->optionalInterfaces = {IOksaChannelDetails::iid};
    driver->groups = {u"", std::u16string(128, u'g')};
    for (OksaChannelDetails& input : driver->inputs) {
        fill(input.info.name, std::string(32, 'n'));
        fill(input.name8, std::string(128, 'k'));
        input.groupIndex = 1;
    }
    // Only the second input gets a wide name, so the first is listed by its basic one.
    fill(driver->inputs[1].wideName, std::u16string(128, u'w'));
    open();

    EXPECT_EQ(namesOf(device->getInputs()), (Calls{std::string(32, 'n'), std::string(128, 'w')}));
    EXPECT_EQ(device->getInputChannel(0)->getName8(), std::string(128, 'k'));
    EXPECT_EQ(device->getInputChannel(0)->getGroupName(), driver->groups[1]);
}

} // namespace
} // namespace Kestrova::Quarn
