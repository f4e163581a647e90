#pragma once
// A private desktop whose program meets the camera stand-in, for the scenarios that photograph for real.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/e2e/AlertForm.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/CameraStandIn.h"

namespace e2e {

struct CameraDesktop {
    testsupport::PrivateDesktop desktop{{.x11 = true, .accessibility = true}};
    testsupport::CameraStandIn camera{desktop.home()};
    testsupport::GuardedProgram program{desktop};

    std::optional<std::string> missing() {
        if (auto why = testsupport::GuardedProgram::missing(desktop)) return why;
        if (auto why = testsupport::CameraStandIn::missing()) return why;
        program.useCamera(camera);
        return std::nullopt;
    }
    std::filesystem::path photos() const { return desktop.dataFolder() / "photos"; }

    /// Locks and unlocks the session as a new unlock; the id of the unlock the pending check-in names.
    std::string unlockAnew() {
        auto& service = desktop.service();
        const auto before = service.requests("/api/watch/pending").size();
        if (!program.unlockAnew()) return {};
        if (!service.waitForRequests("/api/watch/pending", before + 1, std::chrono::seconds(20))) return {};
        return jsonBody(service.requests("/api/watch/pending")[before]).value("eventId", std::string());
    }
};

}  // namespace e2e
