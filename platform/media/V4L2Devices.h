#pragma once
// The V4L2 video nodes of this computer: what each can capture (Motion-JPEG and YUYV, at which sizes) and which
// are built in; and the capture devices over them and the sound server. The session probes its inputs here
// too. Internal to platform/media.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::v4l2 {

/// ioctl, tried again when a signal interrupted it.
int xioctl(int fd, unsigned long request, void* arg);

struct Size {
    int width = 0;
    int height = 0;
    long pixels() const { return static_cast<long>(width) * height; }
};

struct FormatSizes {
    std::uint32_t pixelFormat = 0;
    std::vector<Size> sizes;
};

struct Probe {
    bool opened = false;
    int error = 0;
    bool capture = false;
    std::string card;
    std::string bus;
    std::vector<FormatSizes> formats;  // only the formats we can take: MJPEG and YUYV
};

/// What the node can capture; opened and closed again at once.
Probe probe(const std::string& node);
/// Whether a sound server is there to record the microphone from.
bool soundServerReachable();

}  // namespace platform::v4l2
