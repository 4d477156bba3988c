/*
 * Calls the example's main function inside the test process and checks its exit code and the text
 * it sends to std::cout and std::cerr. The fixture first installs a loopback driver on a Machine;
 * a test then changes the driver's settings or faults, and only after that runs the example.
 */
#include "standins/loopback/library.h"
#include "standins/machine.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

int loopbackMain(int argc, char** argv);

namespace Standin {
namespace {

struct Outcome {
    int exitCode;
    std::string output;
    std::string errors;

    // Matches up to the end of a line, but the line may have other text in front.
    bool says(const std::string& line) const { return output.find(line + '\n') != std::string::npos; }
};

// An empty id is left out of the argument count, so the example sees only its name and the
// library.
Outcome runExample(std::string driverId = {}) {
    std::string program = "loopback";
    std::string library = QUARN_LIBRARY;
    char* arguments[] = {program.data(), library.data(), driverId.data()};

    std::ostringstream output;
    std::ostringstream errors;
    const auto realOutput = std::cout.rdbuf(output.rdbuf());
    const auto realErrors = std::cerr.rdbuf(errors.rdbuf());
    const int exitCode = loopbackMain(driverId.empty() ? 2 : 3, arguments);
    // The streams get their own buffers back before the local ones are destroyed, or later output
    // would go to dead objects.
    std::cout.rdbuf(realOutput);
    std::cerr.rdbuf(realErrors);
    return {exitCode, output.str(), errors.str()};
}

// The message has to be all that was written to the error stream.
void expectFailure(const Outcome& outcome, const std::string& line) {
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_EQ(outcome.errors, "loopback: " + line + '\n');
}

TEST(LoopbackExampleAlone, FailsWithoutADriver) {
    const Machine machine;
    expectFailure(runExample(), "no driver is installed");
}

struct LoopbackExample : testing::Test {
    // Declared first, because installing the driver needs the machine.
    Machine machine;
    const LoopbackLibrary& driver = LoopbackLibrary::installShared(machine, QUARN_LOOPBACK_FILE);
};

TEST_F(LoopbackExample, FailsOnAnUnknownIdAndListsTheKnownOnes) {
    const Outcome outcome = runExample("nothing");
    expectFailure(outcome, "cannot open the driver 'nothing': it is not installed, or does not load");
    EXPECT_TRUE(outcome.says(std::string("Quarn Loopback, id ") + kLoopbackModuleId)) << outcome.output;
}

TEST_F(LoopbackExample, FailsWithTheReasonOfADriverThatRefuses) {
    driver->misbehave([](LoopbackFaults& faults) {
        faults.failing = {Call::init};
        faults.errorMessage = "Unplugged";
    });
    expectFailure(runExample(), std::string("cannot open the driver '") + kLoopbackModuleId + "': Unplugged");
}

TEST_F(LoopbackExample, MeasuresTheRoundTripFromTheAudioAndNotFromTheLatencies) {
    driver->configure([](LoopbackSettings& settings) { settings.extraInputLatency = 37; });
    // Once the cable is laid, the driver keeps quiet about these frames.
    driver->misbehave([this](LoopbackFaults& faults) {
        faults.onCall = [this](Call call) {
            if (call == Call::getLatencies)
                driver->configure([](LoopbackSettings& settings) { settings.extraInputLatency = 0; });
        };
    });

    // The expected 549 frames equal 2 * 256 + 37, so the extra latency has to show in the result
    // although the driver stops reporting it.
    const Outcome outcome = runExample(kLoopbackModuleId);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    for (const char* line : {"blockSizeChanged", "256 frames in, 256 frames out", "549 frames, measured"})
        EXPECT_TRUE(outcome.says(line)) << line << " is not in\n" << outcome.output;
}

} // namespace
} // namespace Standin
