#pragma once
// A scripted camera for unit tests on virtual time: devices and access, a session whose start, photos and
// recordings answer as the test says (or never), and a record of what was asked.
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/media/CaptureSession.h"

namespace testsupport {

class FakeCaptureDevices final : public platform::CaptureDevices {
public:
    platform::CaptureAuthorization video = platform::CaptureAuthorization::authorized;
    platform::CaptureAuthorization audio = platform::CaptureAuthorization::authorized;
    /// What requestAccess answers for a question still open.
    bool grantWhenAsked = true;
    std::vector<platform::CaptureDevice> cameras{{"/dev/video0", "Integrated Camera",
                                                  platform::CaptureDevice::Kind::builtInWideAngle,
                                                  platform::CaptureDevice::Position::front}};
    std::vector<platform::CaptureDevice> microphones{{"pulse:default", "Microphone",
                                                      platform::CaptureDevice::Kind::microphone,
                                                      platform::CaptureDevice::Position::unspecified}};
    int accessRequests = 0;

    platform::CaptureAuthorization authorizationStatus(platform::CaptureMedia media) override;
    platform::Async<bool> requestAccess(platform::CaptureMedia media) override;
    std::vector<platform::CaptureDevice> devices(platform::CaptureMedia media) override;
    std::optional<platform::CaptureDevice> defaultDevice(platform::CaptureMedia media) override;
};

class FakeCaptureSession final : public platform::CaptureSession {
public:
    /// One photo request's answer: data (or an error) after a delay; `never` leaves it unanswered.
    struct PhotoAnswer {
        std::optional<platform::Data> jpeg;
        long error = 0;
        double delay = 0.05;
        bool never = false;
    };
    /// How the next recording goes.
    struct RecordingScript {
        bool reportsStart = true;
        double startsAfter = 0.1;
        /// When the recording ends by itself; none: at the length limit.
        std::optional<double> endsAfter;
        platform::RecordingEnd end{-11810, true};
        /// No finished callback at all (not even after stopRecording).
        bool neverEnds = false;
        std::size_t fileBytes = 1000;
    };

    // Script.
    bool inputsCanBeMade = true;
    bool sessionAcceptsInput = true;
    bool offersMovieOutput = true;
    bool startWorks = true;
    double startDelay = 0.0;
    bool adjustingExposure = false;
    std::set<platform::SessionPreset> settablePresets{
        platform::SessionPreset::photo, platform::SessionPreset::hd1280x720, platform::SessionPreset::vga640x480,
        platform::SessionPreset::medium};
    std::deque<PhotoAnswer> photoAnswers;
    /// Used once photoAnswers is empty.
    PhotoAnswer defaultPhoto;
    RecordingScript recording;

    // Record.
    int inputsMade = 0;
    int startCalls = 0;
    int stopCalls = 0;
    int photoRequests = 0;
    int recordingsStarted = 0;
    int stopRecordingCalls = 0;
    std::vector<platform::SessionPreset> presetsSet;
    std::optional<std::filesystem::path> recordingFile;
    /// The handlers of every recording, in order, so that a test can deliver a callback late.
    std::vector<RecordingHandlers> handlersGiven;
    bool audioInputAdded = false;
    bool audioWasAdded = false;  // at any time

    /// Makes the session stop, as an unplugged camera does.
    void loseCamera() { running_ = false; }

    std::optional<InputID> makeInput(const platform::CaptureDevice& device) override;
    bool canAddInput(InputID input) override;
    void addInput(InputID input) override;
    void removeInput(InputID input) override;
    bool canAddPhotoOutput() override { return sessionAcceptsInput && !photoOutput_; }
    void addPhotoOutput() override { photoOutput_ = true; }
    bool canAddMovieOutput() override { return offersMovieOutput && !movieOutput_; }
    void addMovieOutput() override { movieOutput_ = true; }
    void beginConfiguration() override {}
    void commitConfiguration() override {}
    platform::SessionPreset preset() override { return preset_; }
    bool canSetPreset(platform::SessionPreset preset) override { return settablePresets.count(preset) != 0; }
    void setPreset(platform::SessionPreset preset) override;

    platform::Async<void> startRunning() override;
    void stopRunning() override;
    bool isRunning() override { return running_; }
    bool isAdjustingExposure() override { return adjustingExposure; }

    bool photoConnectionActive() override { return running_ && photoOutput_ && video_; }
    void capturePhoto(std::int64_t uniqueID, PhotoHandler handler) override;

    bool movieConnectionActive() override { return running_ && movieOutput_ && video_; }
    bool isRecording() override { return recordingNow_; }
    void startRecording(const std::filesystem::path& file, double maxSeconds, RecordingHandlers handlers) override;
    void stopRecording() override;

private:
    void finishRecording(platform::RecordingEnd end);

    std::map<InputID, platform::CaptureDevice> made_;
    InputID next_ = 1;
    std::optional<InputID> video_;
    std::optional<InputID> audioIn_;
    bool photoOutput_ = false;
    bool movieOutput_ = false;
    bool running_ = false;
    platform::SessionPreset preset_ = platform::SessionPreset::photo;
    bool recordingNow_ = false;
    std::uint64_t recordingNumber_ = 0;
    RecordingHandlers handlers_;
};

}  // namespace testsupport
