#pragma once
// The test's side of the camera stand-in (camera-standin/camera_standin.c): the library a program started
// with environment() preloads, which answers for one V4L2 node, /dev/video0, with the fixture frames of
// camera-standin/frames/ (dark-*.jpg and bright-*.jpg, Motion-JPEG at 1280x720). What the camera does next
// is written to its control file, which the library reads again at each listing, open and stream start, so
// one program can meet a working camera, then a failing one.
//
//   testsupport::CameraStandIn camera(folder);
//   program.useCamera(camera);                   // the program's start preloads it
//   camera.set({.fault = CameraStandIn::Fault::lostAfterFrames, .frames = 5});
//
// The library is built without the sanitizers: for a sanitized program the sanitizer's check that its
// runtime loads first is turned off (verify_asan_link_order=0), so the stand-in sits in front of the
// sanitizer's own interceptors. Main thread only.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Data.h"

namespace testsupport {

class CameraStandIn {
public:
    enum class Fault {
        none,             // a working camera
        absent,           // no video node at all
        denied,           // the node is there, but opening it fails with EACCES
        lostAfterFrames,  // the device goes away after `frames` frames of a stream, until set() again
        garbage,          // every frame is bytes that are no picture
    };
    struct Behaviour {
        Fault fault = Fault::none;
        int frames = 0;      // for lostAfterFrames
        double darkFor = 0;  // each stream starts with this many seconds of dark frames
    };

    /// Writes the control file and the log into `folder`; a working camera of bright frames.
    explicit CameraStandIn(const std::filesystem::path& folder);

    /// Why the stand-in can't be used here (the library was not built); none when it can.
    static std::optional<std::string> missing();

    void set(Behaviour behaviour);
    /// The variables a program started with them needs to meet the stand-in.
    std::vector<std::pair<std::string, std::string>> environment() const;
    /// What the library said it did: stream on and off, the switch from dark to bright frames, a loss.
    std::string log() const;
    /// A stream is on: the log's last word on streams is a start.
    bool streaming() const;

    /// The fixture frames it serves, in order.
    static std::vector<platform::Data> brightFrames();
    static std::vector<platform::Data> darkFrames();

private:
    std::filesystem::path control_;
    std::filesystem::path log_;
};

}  // namespace testsupport
