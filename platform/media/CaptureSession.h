#pragma once
// The camera as the capture code sees it: devices and access, and one capture session with a photo output
// and a movie output fed by the same frames.
//
// Threads: every member is called on the main actor, and every callback arrives on the main actor. Work
// that may block (opening the device, starting and stopping the stream, writing the movie) runs on the
// backend's own threads.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/runtime/Task.h"

namespace platform {

/// Whether the program may use a kind of capture device. The numbers are the platform's.
enum class CaptureAuthorization { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

enum class CaptureMedia { video, audio };

struct CaptureDevice {
    enum class Kind { builtInWideAngle, external, continuity, microphone };
    enum class Position { unspecified, back, front };

    std::string uniqueID;  // the device node, e.g. "/dev/video0"
    std::string name;
    Kind kind = Kind::external;
    Position position = Position::unspecified;

    bool operator==(const CaptureDevice&) const = default;
};

/// The devices of the computer and the program's access to them.
class CaptureDevices {
public:
    virtual ~CaptureDevices() = default;

    virtual CaptureAuthorization authorizationStatus(CaptureMedia media) = 0;
    /// Asks for access when the question is open; answers at once when it was decided.
    virtual Async<bool> requestAccess(CaptureMedia media) = 0;
    /// The devices of one kind of media in the system's order.
    virtual std::vector<CaptureDevice> devices(CaptureMedia media) = 0;
    /// The system's default device, if there is one.
    virtual std::optional<CaptureDevice> defaultDevice(CaptureMedia media) = 0;
};

/// The size class of the frames a session delivers.
enum class SessionPreset { photo, hd1280x720, vga640x480, medium };

/// How a movie recording ended.
struct RecordingEnd {
    long errorCode = 0;                 // 0: no error
    bool successfullyFinished = false;  // with an error: the file is still complete (e.g. the length limit)
};

class CaptureSession {
public:
    using InputID = std::uint64_t;
    using PhotoHandler = std::function<void(std::int64_t uniqueID, std::optional<Data> jpeg, long errorCode)>;
    struct RecordingHandlers {
        std::function<void()> started;
        std::function<void(RecordingEnd)> finished;
    };

    virtual ~CaptureSession() = default;

    // Configuration. Inputs are made for a device (none when it cannot be opened), then added.
    virtual std::optional<InputID> makeInput(const CaptureDevice& device) = 0;
    virtual bool canAddInput(InputID input) = 0;
    virtual void addInput(InputID input) = 0;
    virtual void removeInput(InputID input) = 0;
    virtual bool canAddPhotoOutput() = 0;
    virtual void addPhotoOutput() = 0;
    virtual bool canAddMovieOutput() = 0;
    virtual void addMovieOutput() = 0;
    virtual void beginConfiguration() = 0;
    virtual void commitConfiguration() = 0;
    virtual SessionPreset preset() = 0;
    virtual bool canSetPreset(SessionPreset preset) = 0;
    virtual void setPreset(SessionPreset preset) = 0;

    // Running. Start and stop are served in the order they were asked for.
    virtual Async<void> startRunning() = 0;
    virtual void stopRunning() = 0;
    virtual bool isRunning() = 0;
    /// The camera is still settling its exposure.
    virtual bool isAdjustingExposure() = 0;

    // Photo output: one JPEG of the next frame; the handler is called once for every request that the
    // session accepted (possibly never, when the camera stalls).
    virtual bool photoConnectionActive() = 0;
    virtual void capturePhoto(std::int64_t uniqueID, PhotoHandler handler) = 0;

    // Movie output: an H.264 QuickTime movie of the frames (and the microphone input, when one was
    // added), ending by itself after `maxSeconds`.
    virtual bool movieConnectionActive() = 0;
    virtual bool isRecording() = 0;
    virtual void startRecording(const std::filesystem::path& file, double maxSeconds, RecordingHandlers handlers) = 0;
    virtual void stopRecording() = 0;
};

}  // namespace platform
