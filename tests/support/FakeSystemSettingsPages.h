#pragma once
// Settings pages that record each address they were asked to open.
#include <string>
#include <vector>

#include "platform/system/SystemSettingsPages.h"

namespace testsupport {

class FakeSystemSettingsPages final : public platform::SystemSettingsPages {
public:
    std::vector<std::string> opened;
    bool opens = true;

    bool open(const std::string& address) override {
        opened.push_back(address);
        return opens;
    }
};

}  // namespace testsupport
