#include "tests/support/CameraStandIn.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/foundation/Files.h"
#include "tests/support/ChildProcesses.h"

namespace testsupport {

namespace {

const std::filesystem::path framesFolder = VESTAGON_SOURCE_DIR "/tests/support/camera-standin/frames";

std::vector<platform::Data> frames(const std::string& kind) {
    std::vector<platform::Data> out;
    for (int i = 1;; ++i) {
        auto read = platform::readFile(framesFolder / (kind + "-" + std::to_string(i) + ".jpg"));
        if (!read.ok()) return out;
        out.push_back(*read.data);
    }
}

/// `value` in front of what the variable holds now, joined by `separator`.
std::string prepended(const char* name, const std::string& value, char separator) {
    const char* now = std::getenv(name);
    return now && *now ? value + separator + now : value;
}

}  // namespace

CameraStandIn::CameraStandIn(const std::filesystem::path& folder)
    : control_(folder / "camera-standin.control"), log_(folder / "camera-standin.log") {
    set({});
}

std::optional<std::string> CameraStandIn::missing() {
    if (::access(VESTAGON_CAMERA_STANDIN, R_OK) != 0)
        return std::string("the camera stand-in is not built (" VESTAGON_CAMERA_STANDIN ")");
    return std::nullopt;
}

void CameraStandIn::set(Behaviour behaviour) {
    std::string state = "working";
    switch (behaviour.fault) {
        case Fault::none: break;
        case Fault::absent: state = "absent"; break;
        case Fault::denied: state = "denied"; break;
        case Fault::lostAfterFrames: state = "lost-after " + std::to_string(behaviour.frames); break;
        case Fault::garbage: state = "garbage"; break;
    }
    const std::string text = "frames " + framesFolder.string() + "\nlog " + log_.string() + "\nstate " + state +
                             "\ndark-for " + std::to_string(behaviour.darkFor) + "\n";
    (void)platform::writeFileAtomically(control_, std::string_view(text));
}

std::vector<std::pair<std::string, std::string>> CameraStandIn::environment() const {
    return {{"LD_PRELOAD", prepended("LD_PRELOAD", VESTAGON_CAMERA_STANDIN, ':')},
            {"ASAN_OPTIONS", prepended("ASAN_OPTIONS", "verify_asan_link_order=0", ':')},
            {"VESTAGON_CAMERA_STANDIN_CONTROL", control_.string()}};
}

std::string CameraStandIn::log() const { return readText(log_); }

bool CameraStandIn::streaming() const {
    const std::string text = log();
    const auto on = text.rfind("stream on");
    return on != std::string::npos && (text.rfind("stream off") == std::string::npos || text.rfind("stream off") < on);
}

std::vector<platform::Data> CameraStandIn::brightFrames() { return frames("bright"); }
std::vector<platform::Data> CameraStandIn::darkFrames() { return frames("dark"); }

}  // namespace testsupport
