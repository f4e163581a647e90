#pragma once
// A test suite over one private system bus, the live runtime, and the python3-dbusmock service each of its
// tests starts:
//
//   class PowerTest : public testsupport::MockServiceTest {};
//   TEST_F(PowerTest, ...) {
//       startMock("upower", "org.freedesktop.UPower");           // a template name, or a file of our own
//       ... bus->address() ...
//   }
//
// The bus is made before the suite's first test and ended after its last (a suite that overrides
// TearDownTestSuite calls this one's at its end); the service a test started is stopped by its id when
// the test ends (a TearDown of its own calls this one's).
#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>

#include "tests/support/LiveLoop.h"
#include "tests/support/PrivateBus.h"

namespace testsupport {

class MockServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus = new PrivateBus(PrivateBus::Kind::system);
        ensureLiveRuntime();
    }
    static void TearDownTestSuite() {
        delete bus;
        bus = nullptr;
    }
    void TearDown() override {
        if (daemon > 0) bus->stopService(daemon);
        daemon = -1;
    }

    /// Starts the template with its JSON parameters and waits until `busName` has an owner.
    void startMock(const std::string& templateName, const std::string& busName,
                   const std::string& parametersJson = {}) {
        daemon = bus->startMockTemplate(templateName, parametersJson);
        ASSERT_TRUE(bus->waitForName(busName)) << bus->serviceLog(daemon);
    }

    static inline PrivateBus* bus = nullptr;
    pid_t daemon = -1;
};

}  // namespace testsupport
