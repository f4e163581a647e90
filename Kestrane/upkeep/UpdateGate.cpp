#include "Kestrane/upkeep/UpdateGate.h"

#include <charconv>

#include "Kestrane/upkeep/UpdateWording.h"
#include "platform/foundation/Bundle.h"

namespace vestagon {

void UpdateGate::start() {
    std::weak_ptr<UpdateGate> weak = weak_from_this();
    cancellable_ = c_.minimumBuild.receiveOnMain().sink([weak](const std::optional<std::int64_t>& minimum) {
        auto self = weak.lock();
        if (!self) return;
        auto build = self->c_.build ? self->c_.build() : std::nullopt;
        if (buildIsBelowMinimum(build, minimum)) {
            if (self->c_.openUpdateRequired) self->c_.openUpdateRequired();
        } else if (self->c_.closeUpdateRequired) {
            self->c_.closeUpdateRequired();
        }
    });
    timer_ = platform::RepeatingTimer(refreshInterval, [weak] {
        auto self = weak.lock();
        if (self && self->c_.refreshTerms) self->c_.refreshTerms();
    });
}

bool UpdateGate::buildIsBelowMinimum(const std::optional<std::string>& build, std::optional<std::int64_t> minimum) {
    if (!minimum || !build || *minimum < 1) return false;
    std::string text = trimmedWhiteSpace(*build);
    if (text.empty()) return false;
    std::size_t start = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        start = 1;
    }
    if (start == text.size()) return false;
    std::string digits = (negative ? "-" : "") + text.substr(start);
    if (start == 1 && (text[1] < '0' || text[1] > '9')) return false;  // "+-5" and the like
    std::int64_t number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) return false;
    return number < *minimum;
}

std::optional<std::string> UpdateGate::appBuildNumber() { return platform::Bundle::main().buildNumber(); }

}  // namespace vestagon
