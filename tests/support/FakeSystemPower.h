#pragma once
// The system's sleep messages, sent by the test; installed for as long as the object lives.
//
//   testsupport::FakeSystemPower power;          // registrations made from now on hold
//   bool before = power.sleep();                 // a will-sleep message; true when allowed before it returned
//   power.allowCalls                             // every call of the allows handed out, repeats included
#include <memory>
#include <vector>

#include "platform/system/SystemPower.h"

namespace testsupport {

class FakeSystemPower {
public:
    /// Whether registrations made from now on hold (false: as without logind; no message reaches them).
    bool registers = true;
    int registrations = 0;
    /// Messages delivered, allows that let their message go, and every call of an allow.
    int messages = 0;
    int allowed = 0;
    int allowCalls = 0;

    FakeSystemPower()
        : scope_([this](platform::SystemPower::Handler handler) -> std::unique_ptr<platform::SystemPower> {
              ++registrations;
              auto registration = std::make_unique<Registration>(registers);
              if (registers) handlers_.push_back(std::move(handler));
              return registration;
          }) {}
    FakeSystemPower(const FakeSystemPower&) = delete;
    FakeSystemPower& operator=(const FakeSystemPower&) = delete;

    /// Sends `message` to every registration; true when each allowed it before returning.
    bool sleep(platform::SystemPower::Message message = platform::SystemPower::Message::willSleep) {
        bool all = true;
        for (auto& handler : handlers_) {
            ++messages;
            auto done = std::make_shared<bool>(false);
            handler(message, [this, done] {
                ++allowCalls;
                if (*done) return;
                *done = true;
                ++allowed;
            });
            all = all && *done;
        }
        return all;
    }

private:
    struct Registration final : platform::SystemPower {
        explicit Registration(bool held) : held(held) {}
        bool isRegistered() const override { return held; }
        bool held;
    };
    std::vector<platform::SystemPower::Handler> handlers_;
    platform::ScopedSystemPower scope_;
};

}  // namespace testsupport
