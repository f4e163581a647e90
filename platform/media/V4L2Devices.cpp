#include "platform/media/V4L2Devices.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/media/V4L2CaptureSession.h"

namespace platform {

namespace v4l2 {

int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do r = ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

namespace {

std::vector<Size> frameSizes(int fd, std::uint32_t pixelFormat) {
    std::vector<Size> sizes;
    v4l2_frmsizeenum e{};
    e.pixel_format = pixelFormat;
    for (e.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &e) == 0; ++e.index) {
        if (e.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.push_back({static_cast<int>(e.discrete.width), static_cast<int>(e.discrete.height)});
        } else {
            // A range: offer the common sizes inside it, and its largest.
            const auto& s = e.stepwise;
            for (Size candidate : {Size{1280, 720}, Size{640, 480}, Size{640, 360}})
                if (static_cast<std::uint32_t>(candidate.width) >= s.min_width &&
                    static_cast<std::uint32_t>(candidate.width) <= s.max_width &&
                    static_cast<std::uint32_t>(candidate.height) >= s.min_height &&
                    static_cast<std::uint32_t>(candidate.height) <= s.max_height)
                    sizes.push_back(candidate);
            sizes.push_back({static_cast<int>(s.max_width), static_cast<int>(s.max_height)});
            break;
        }
    }
    return sizes;
}

}  // namespace

Probe probe(const std::string& node) {
    Probe p;
    const int fd = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        p.error = errno;
        return p;
    }
    p.opened = true;
    v4l2_capability cap{};
    if (xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
        const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        p.capture = (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
        p.card = reinterpret_cast<const char*>(cap.card);
        p.bus = reinterpret_cast<const char*>(cap.bus_info);
        v4l2_fmtdesc desc{};
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        for (desc.index = 0; p.capture && xioctl(fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index)
            if (desc.pixelformat == V4L2_PIX_FMT_MJPEG || desc.pixelformat == V4L2_PIX_FMT_YUYV)
                p.formats.push_back({desc.pixelformat, frameSizes(fd, desc.pixelformat)});
    }
    close(fd);
    return p;
}

bool soundServerReachable() {
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return true;
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (!runtimeDir || !*runtimeDir) return false;
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(runtimeDir) / "pulse" / "native", error);
}

}  // namespace v4l2

using v4l2::Probe;
using v4l2::probe;
using v4l2::soundServerReachable;

namespace {

/// "/dev/video3" → 3; -1 for other names.
int videoNumber(const std::string& name) {
    if (name.rfind("video", 0) != 0 || name.size() == 5) return -1;
    for (std::size_t i = 5; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return -1;
    return std::atoi(name.c_str() + 5);
}

std::vector<std::filesystem::path> videoNodes(const std::filesystem::path& folder) {
    std::vector<std::pair<int, std::filesystem::path>> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const int n = videoNumber(entry.path().filename().string());
        if (n >= 0) found.emplace_back(n, entry.path());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> nodes;
    nodes.reserve(found.size());
    for (auto& [n, path] : found) nodes.push_back(path);
    return nodes;
}

std::string lowered(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

/// A camera wired into the computer: its USB port is marked fixed, or it says so in its name.
bool isBuiltIn(const std::filesystem::path& node, const Probe& p) {
    std::ifstream removable("/sys/class/video4linux/" + node.filename().string() + "/device/../removable");
    std::string word;
    if (removable >> word && word == "fixed") return true;
    if (p.bus.rfind("platform:", 0) == 0) return true;
    const auto name = lowered(p.card);
    return name.find("integrated") != std::string::npos || name.find("built-in") != std::string::npos ||
           name.find("internal") != std::string::npos;
}

const CaptureDevice defaultMicrophone{"pulse:default", "Default microphone", CaptureDevice::Kind::microphone,
                                      CaptureDevice::Position::unspecified};

// ---------------------------------------------------------------------------------------------------

class V4L2Devices final : public CaptureDevices {
public:
    CaptureAuthorization authorizationStatus(CaptureMedia media) override {
        if (media == CaptureMedia::audio)
            return soundServerReachable() ? CaptureAuthorization::authorized : CaptureAuthorization::denied;
        bool refused = false;
        for (const auto& node : videoNodes("/dev")) {
            const int fd = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                close(fd);
                return CaptureAuthorization::authorized;
            }
            if (errno == EACCES || errno == EPERM) refused = true;
        }
        // Without any camera there is nothing to refuse: the capture itself reports that it failed.
        return refused ? CaptureAuthorization::denied : CaptureAuthorization::authorized;
    }

    Async<bool> requestAccess(CaptureMedia media) override {
        // Linux asks no question: access is what the device permissions and the sound server allow.
        co_return authorizationStatus(media) == CaptureAuthorization::authorized;
    }

    std::vector<CaptureDevice> devices(CaptureMedia media) override {
        if (media == CaptureMedia::audio)
            return soundServerReachable() ? std::vector<CaptureDevice>{defaultMicrophone}
                                          : std::vector<CaptureDevice>{};
        return scanVideoDevices("/dev");
    }

    std::optional<CaptureDevice> defaultDevice(CaptureMedia media) override {
        auto all = devices(media);
        if (all.empty()) return std::nullopt;
        return all.front();
    }
};

}  // namespace

std::vector<CaptureDevice> scanVideoDevices(const std::filesystem::path& folder) {
    std::vector<CaptureDevice> out;
    for (const auto& node : videoNodes(folder)) {
        auto p = probe(node.string());
        if (!p.opened || !p.capture || p.formats.empty()) continue;
        CaptureDevice device;
        device.uniqueID = node.string();
        device.name = p.card;
        if (isBuiltIn(node, p)) {
            device.kind = CaptureDevice::Kind::builtInWideAngle;
            device.position = CaptureDevice::Position::front;
        }
        out.push_back(std::move(device));
    }
    return out;
}

std::shared_ptr<CaptureDevices> liveCaptureDevices() {
    static auto devices = std::make_shared<V4L2Devices>();
    return devices;
}

}  // namespace platform
