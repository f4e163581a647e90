#pragma once
// A camera device that streams to one capture session at a time, as a V4L2 device does: a session over it
// starts running only while no other session over the same device runs (the other gets EBUSY and stays
// stopped). Each session is a scriptable FakeCaptureSession underneath.
#include <memory>

#include "tests/support/FakeCaptureSession.h"
#include "tests/support/TestPhotos.h"

namespace testsupport {

class OneStreamCamera {
public:
    /// A session over this device.
    std::shared_ptr<platform::CaptureSession> session() { return std::make_shared<Session>(*this); }

    /// Starts refused because another session was streaming.
    int refusals = 0;

private:
    class Session final : public platform::CaptureSession {
    public:
        explicit Session(OneStreamCamera& device) : device_(device) { inner_.defaultPhoto.jpeg = greyJpeg(0.6); }
        ~Session() override { release(); }

        std::optional<InputID> makeInput(const platform::CaptureDevice& d) override { return inner_.makeInput(d); }
        bool canAddInput(InputID input) override { return inner_.canAddInput(input); }
        void addInput(InputID input) override { inner_.addInput(input); }
        void removeInput(InputID input) override { inner_.removeInput(input); }
        bool canAddPhotoOutput() override { return inner_.canAddPhotoOutput(); }
        void addPhotoOutput() override { inner_.addPhotoOutput(); }
        bool canAddMovieOutput() override { return inner_.canAddMovieOutput(); }
        void addMovieOutput() override { inner_.addMovieOutput(); }
        void beginConfiguration() override { inner_.beginConfiguration(); }
        void commitConfiguration() override { inner_.commitConfiguration(); }
        platform::SessionPreset preset() override { return inner_.preset(); }
        bool canSetPreset(platform::SessionPreset p) override { return inner_.canSetPreset(p); }
        void setPreset(platform::SessionPreset p) override { inner_.setPreset(p); }

        platform::Async<void> startRunning() override {
            if (device_.streaming_ && device_.streaming_ != this) {
                ++device_.refusals;
                co_return;
            }
            auto starting = inner_.startRunning();
            co_await starting;
            if (inner_.isRunning()) device_.streaming_ = this;
        }
        void stopRunning() override {
            inner_.stopRunning();
            release();
        }
        bool isRunning() override { return inner_.isRunning(); }
        bool isAdjustingExposure() override { return inner_.isAdjustingExposure(); }
        bool photoConnectionActive() override { return inner_.photoConnectionActive(); }
        void capturePhoto(std::int64_t id, PhotoHandler handler) override {
            inner_.capturePhoto(id, std::move(handler));
        }
        bool movieConnectionActive() override { return inner_.movieConnectionActive(); }
        bool isRecording() override { return inner_.isRecording(); }
        void startRecording(const std::filesystem::path& file, double maxSeconds, RecordingHandlers handlers) override {
            inner_.startRecording(file, maxSeconds, std::move(handlers));
        }
        void stopRecording() override { inner_.stopRecording(); }

    private:
        void release() {
            if (device_.streaming_ == this) device_.streaming_ = nullptr;
        }
        OneStreamCamera& device_;
        FakeCaptureSession inner_;
    };

    const void* streaming_ = nullptr;
};

}  // namespace testsupport
