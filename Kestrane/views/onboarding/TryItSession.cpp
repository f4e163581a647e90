#include "Kestrane/views/onboarding/TryItSession.h"

#include "Kestrane/capture/PhotoBrightness.h"
#include "Kestrane/core/UnlockMonitor.h"
#include "platform/runtime/After.h"

namespace vestagon {

using platform::Date;

bool TryItDemo::unlocked(Date at) {
    if (phase.step != Step::armed) return false;
    if (at <= phase.at) {
        phase = Phase::photographing(at);
        return true;
    }
    phase = Phase::expired();
    return false;
}

std::shared_ptr<TryItSession> TryItSession::make(std::shared_ptr<UnlockMonitoring> monitor,
                                                 std::shared_ptr<CameraCapturing> camera, Clock now) {
    if (!monitor) monitor = UnlockMonitor::make();
    return std::shared_ptr<TryItSession>(new TryItSession(std::move(monitor), std::move(camera), std::move(now)));
}

TryItSession::TryItSession(std::shared_ptr<UnlockMonitoring> monitor, std::shared_ptr<CameraCapturing> camera,
                           Clock now)
    : monitor_(std::move(monitor)), camera_(std::move(camera)), now_(std::move(now)) {}

TryItSession::~TryItSession() {
    // A monitor shared with others must not call into a session that is gone.
    monitor_->onUnlock = nullptr;
    if (expiry_) expiry_->cancel();
}

void TryItSession::start() {
    const Date t = now_();
    TryItDemo current = demo.get();
    if (current.phase.step == TryItDemo::Step::ready || current.phase.step == TryItDemo::Step::expired) {
        current.phase = TryItDemo::Phase::armed(t.adding(waitSeconds));
        demo = current;
    }
    if (demo->phase.step != TryItDemo::Step::armed) return;

    auto self = shared_from_this();
    monitor_->onUnlock = platform::weakly(self, &TryItSession::unlockSeen);
    monitor_->start();
    if (expiry_) expiry_->cancel();
    expiry_ = platform::after(waitSeconds, platform::weakly(self, &TryItSession::expiryCheck));
}

void TryItSession::stop() {
    monitor_->stop();
    monitor_->onUnlock = nullptr;
    if (expiry_) {
        expiry_->cancel();
        expiry_.reset();
    }
}

void TryItSession::unlockSeen(platform::Date) {
    TryItDemo current = demo.get();
    const bool photographs = current.unlocked(now_());
    demo = current;
    // The first unlock report is the only one that counts.
    stop();
    if (photographs) platform::spawn([self = shared_from_this()] { return photograph(self); });
}

void TryItSession::expiryCheck() {
    const Date d = now_();
    if (demo->phase.step == TryItDemo::Step::armed && d >= demo->phase.at) {
        demo = TryItDemo{TryItDemo::Phase::expired()};
        stop();
    }
}

platform::Async<void> TryItSession::photograph(std::shared_ptr<TryItSession> self) {
    std::vector<platform::Data> photos;
    if (auto camera = self->camera_) {
        // The burst an unlock of the guard makes: one photo asked for, no hooks, inside the camera's turn.
        co_await camera->turns().take();
        auto burst = camera->capturePhotos(1, nullptr, nullptr);
        photos = co_await burst;
        camera->turns().release();
    }
    const TryItDemo::Phase phase = self->demo->phase;
    if (phase.step != TryItDemo::Step::photographing) co_return;
    std::vector<platform::Data> usable = usablePhotos(photos);
    self->photo = usable.empty() ? std::nullopt : std::optional<platform::Data>(usable.front());
    if (self->demo->phase == phase) self->demo = TryItDemo{TryItDemo::Phase::photographed(phase.at)};
}

}  // namespace vestagon
