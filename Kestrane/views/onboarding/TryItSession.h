#pragma once
// The try-it demo's engine: it waits up to 300 s for the next unlock of the computer, photographs it with
// one burst and keeps the one photo in memory for the try-it view. It stands apart from the guard: it
// makes no unlock record, writes no file and calls nothing of the store. Its monitor, camera and clock are
// given; the camera is the program's own object, so a guard burst and a demo burst take turns on it.
//
//     auto session = TryItSession::make(monitor, camera);
//     session->start();                    // armed until now + 300 s
//     ... demo becomes photographed(at), photo holds the JPEG (or none)
//
// Main actor. The expiry sleeps on the uptime clock; the deadline itself compares wall dates.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Kestrane/capture/CameraCapturing.h"
#include "Kestrane/core/UnlockMonitoring.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"

namespace vestagon {

struct TryItDemo {
    enum class Step { ready, armed, photographing, photographed, expired, done };
    struct Phase {
        Step step = Step::ready;
        /// The deadline (armed) or the moment of the unlock (photographing, photographed); unused otherwise.
        platform::Date at{};

        static Phase ready() { return {Step::ready, {}}; }
        static Phase armed(platform::Date until) { return {Step::armed, until}; }
        static Phase photographing(platform::Date at) { return {Step::photographing, at}; }
        static Phase photographed(platform::Date at) { return {Step::photographed, at}; }
        static Phase expired() { return {Step::expired, {}}; }
        static Phase done() { return {Step::done, {}}; }

        bool operator==(const Phase& other) const {
            if (step != other.step) return false;
            const bool dated = step == Step::armed || step == Step::photographing || step == Step::photographed;
            return !dated || at == other.at;
        }
    };

    Phase phase;

    /// An unlock at `at`: photographed while armed and not past the deadline, expired when past it. True
    /// when it is to be photographed.
    bool unlocked(platform::Date at);

    bool operator==(const TryItDemo&) const = default;
};

class TryItSession final : public platform::ObservableObject, public std::enable_shared_from_this<TryItSession> {
public:
    using Clock = std::function<platform::Date()>;
    static constexpr double waitSeconds = 300.0;

    /// Without a monitor the session makes its own live one. Without a camera a photo burst takes nothing.
    static std::shared_ptr<TryItSession> make(
        std::shared_ptr<UnlockMonitoring> monitor, std::shared_ptr<CameraCapturing> camera,
        Clock now = [] { return platform::Date::now(); });
    ~TryItSession() override;
    TryItSession(const TryItSession&) = delete;
    TryItSession& operator=(const TryItSession&) = delete;

    platform::Published<TryItDemo> demo{this, TryItDemo{}};
    platform::Published<std::optional<platform::Data>> photo{this, std::nullopt};

    /// Arms the demo from ready or expired; in the other phases it changes nothing.
    void start();
    /// Ends the unlock watch and the expiry timer; the demo and the photo stay as they are.
    void stop();

private:
    TryItSession(std::shared_ptr<UnlockMonitoring> monitor, std::shared_ptr<CameraCapturing> camera, Clock now);
    void unlockSeen(platform::Date at);
    void expiryCheck();
    static platform::Async<void> photograph(std::shared_ptr<TryItSession> self);

    std::shared_ptr<UnlockMonitoring> monitor_;
    std::shared_ptr<CameraCapturing> camera_;
    Clock now_;
    std::optional<platform::Task<void>> expiry_;
};

}  // namespace vestagon
