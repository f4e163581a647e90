#include "tests/support/FakeCaptureSession.h"

#include <fstream>

#include "Kestrane/capture/CaptureClock.h"

namespace testsupport {

using platform::CaptureAuthorization;
using platform::CaptureMedia;

namespace {

using vestagon::captureclock::after;

}  // namespace

// ---- devices

CaptureAuthorization FakeCaptureDevices::authorizationStatus(CaptureMedia media) {
    return media == CaptureMedia::video ? video : audio;
}

platform::Async<bool> FakeCaptureDevices::requestAccess(CaptureMedia media) {
    ++accessRequests;
    auto& status = media == CaptureMedia::video ? video : audio;
    if (status == CaptureAuthorization::notDetermined)
        status = grantWhenAsked ? CaptureAuthorization::authorized : CaptureAuthorization::denied;
    co_return status == CaptureAuthorization::authorized;
}

std::vector<platform::CaptureDevice> FakeCaptureDevices::devices(CaptureMedia media) {
    return media == CaptureMedia::video ? cameras : microphones;
}

std::optional<platform::CaptureDevice> FakeCaptureDevices::defaultDevice(CaptureMedia media) {
    auto all = devices(media);
    if (all.empty()) return std::nullopt;
    return all.front();
}

// ---- session

std::optional<platform::CaptureSession::InputID> FakeCaptureSession::makeInput(const platform::CaptureDevice& device) {
    if (!inputsCanBeMade) return std::nullopt;
    ++inputsMade;
    made_[next_] = device;
    return next_++;
}

bool FakeCaptureSession::canAddInput(InputID input) {
    auto it = made_.find(input);
    if (it == made_.end() || !sessionAcceptsInput) return false;
    return it->second.kind == platform::CaptureDevice::Kind::microphone ? !audioIn_ : !video_;
}

void FakeCaptureSession::addInput(InputID input) {
    if (made_.at(input).kind == platform::CaptureDevice::Kind::microphone) {
        audioIn_ = input;
        audioInputAdded = audioWasAdded = true;
    } else {
        video_ = input;
    }
}

void FakeCaptureSession::removeInput(InputID input) {
    if (audioIn_ == input) {
        audioIn_.reset();
        audioInputAdded = false;
    }
    if (video_ == input) video_.reset();
}

void FakeCaptureSession::setPreset(platform::SessionPreset preset) {
    preset_ = preset;
    presetsSet.push_back(preset);
}

platform::Async<void> FakeCaptureSession::startRunning() {
    ++startCalls;
    if (startDelay > 0) co_await vestagon::captureclock::pause(startDelay);
    if (startWorks && video_) running_ = true;
}

void FakeCaptureSession::stopRunning() {
    ++stopCalls;
    running_ = false;
}

void FakeCaptureSession::capturePhoto(std::int64_t uniqueID, PhotoHandler handler) {
    ++photoRequests;
    PhotoAnswer answer = defaultPhoto;
    if (!photoAnswers.empty()) {
        answer = photoAnswers.front();
        photoAnswers.pop_front();
    }
    if (answer.never) return;
    after(answer.delay, [handler = std::move(handler), uniqueID, answer] {
        handler(uniqueID, answer.error ? std::nullopt : answer.jpeg, answer.error);
    });
}

void FakeCaptureSession::startRecording(const std::filesystem::path& file, double maxSeconds,
                                        RecordingHandlers handlers) {
    ++recordingsStarted;
    recordingFile = file;
    handlersGiven.push_back(handlers);
    recordingNow_ = true;
    handlers_ = std::move(handlers);
    const auto number = ++recordingNumber_;
    {
        std::ofstream out(file, std::ios::binary);
        out << std::string(recording.fileBytes, 'm');
    }
    if (recording.reportsStart)
        after(recording.startsAfter, [this, number] {
            if (recordingNumber_ == number && recordingNow_ && handlers_.started) handlers_.started();
        });
    if (!recording.neverEnds)
        after(recording.endsAfter.value_or(maxSeconds), [this, number, end = recording.end] {
            if (recordingNumber_ == number && recordingNow_) finishRecording(end);
        });
}

void FakeCaptureSession::stopRecording() {
    ++stopRecordingCalls;
    if (!recordingNow_ || recording.neverEnds) return;
    const auto number = recordingNumber_;
    after(0.05, [this, number] {
        if (recordingNumber_ == number && recordingNow_) finishRecording({0, true});
    });
}

void FakeCaptureSession::finishRecording(platform::RecordingEnd end) {
    recordingNow_ = false;
    auto finished = handlers_.finished;
    handlers_ = {};
    if (finished) finished(end);
}

}  // namespace testsupport
