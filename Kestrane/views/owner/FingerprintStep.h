#pragma once
// The first step of an owner proof where a fingerprint is set up: it explains the step and offers the prompt,
// or the PIN instead; while a prompt is under way a progress line takes the buttons' place. It holds no
// state: the caller passes the texts and decides what follows.
#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct FingerprintStep {
    std::string title;
    std::string detail;
    std::string buttonTitle;
    std::string fallbackTitle;
    /// The sensor's name, for the progress line.
    std::string biometryName;
    bool checking = false;
    std::function<void()> run;
    std::function<void()> skip;
    /// When set, a "Cancel" button answers it and the Escape key.
    std::function<void()> cancel = nullptr;

    platform::ui::View body() const;
};

/// The row shown while a biometric check is under way: a small spinner and "Checking " and the name, the
/// full width and 44 high.
platform::ui::View biometricCheckingRow(const std::string& biometryName);

}  // namespace vestagon
