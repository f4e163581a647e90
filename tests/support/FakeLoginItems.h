#pragma once
// A login item whose status tests set, recording what it was asked.
#include "platform/system/LoginItems.h"

namespace testsupport {

class FakeLoginItems final : public platform::LoginItems {
public:
    platform::LoginItemStatus current = platform::LoginItemStatus::notRegistered;
    bool registerWorks = true;
    bool unregisterWorks = true;
    int registers = 0;
    int unregisters = 0;

    platform::LoginItemStatus status() override { return current; }
    bool registerItem() override {
        ++registers;
        if (registerWorks) current = platform::LoginItemStatus::enabled;
        return registerWorks;
    }
    bool unregisterItem() override {
        ++unregisters;
        if (unregisterWorks) current = platform::LoginItemStatus::notRegistered;
        return unregisterWorks;
    }
};

}  // namespace testsupport
