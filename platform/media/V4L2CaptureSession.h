#pragma once
// The live camera: V4L2 webcams (Motion-JPEG where the device offers it, else YUYV) with one capture thread
// that feeds both photos and the movie recorder; the microphone through PulseAudio.
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/media/CaptureSession.h"

namespace platform {

/// The cameras and the microphone of this computer. Video access is allowed unless every camera refuses
/// to be opened for lack of permission; sound is allowed when a sound server is there.
std::shared_ptr<CaptureDevices> liveCaptureDevices();

/// A new session on the cameras of liveCaptureDevices(). As the runtime it was made on ends, its stream stops and
/// a recording under way is stopped and waited for: none of its threads outlives the runtime.
std::shared_ptr<CaptureSession> makeLiveCaptureSession();

/// The capture devices among the video nodes in `folder`, in the order of their numbers.
std::vector<CaptureDevice> scanVideoDevices(const std::filesystem::path& folder = "/dev");

}  // namespace platform
