#pragma once
// The one private session bus of a test program that talks to it through GDBus or QtDBus (both keep one
// session connection per process): made before the first test, ended after the last.
//
//   const auto* const registered = ::testing::AddGlobalTestEnvironment(new testsupport::SessionBusEnvironment);
//   testsupport::PrivateBus*& bus = testsupport::SessionBusEnvironment::bus;
#include <gtest/gtest.h>

#include "tests/support/PrivateBus.h"

namespace testsupport {

class SessionBusEnvironment : public ::testing::Environment {
public:
    void SetUp() override { bus = new PrivateBus(); }
    void TearDown() override {
        delete bus;
        bus = nullptr;
    }

    /// The bus while the tests run; nullptr before and after.
    static inline PrivateBus* bus = nullptr;
};

}  // namespace testsupport
