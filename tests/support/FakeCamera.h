#pragma once
// A camera that answers each burst from a script: the photos it keeps, the photo it hands the first-photo
// hook, and how long the burst takes on the virtual clock.
#include <deque>
#include <optional>
#include <vector>

#include "Kestrane/capture/CameraCapturing.h"

namespace testsupport {

class FakeCamera final : public vestagon::CameraCapturing {
public:
    struct Burst {
        std::vector<platform::Data> photos;        // what the burst returns
        std::optional<platform::Data> firstPhoto;  // handed to the hook; none: the first of `photos`
        double seconds = 0;                        // the burst's length
        bool started = true;                       // the session runs (the start hook is called)
    };

    /// Bursts in the order they are asked for; when the script runs out, bursts return nothing.
    std::deque<Burst> script;
    int bursts = 0;
    bool heldTheTurn = true;  // every burst ran while its caller held the turn

    platform::Async<std::vector<platform::Data>> capturePhotos(int count, StartHook onStart,
                                                               FirstPhotoHook onFirstPhoto) override {
        ++bursts;
        counts.push_back(count);
        if (!turns_.isBusy()) heldTheTurn = false;
        Burst burst;
        if (!script.empty()) {
            burst = script.front();
            script.pop_front();
        }
        if (!burst.started) co_return std::vector<platform::Data>{};
        if (onStart) onStart();
        if (burst.seconds > 0) co_await platform::sleepFor(burst.seconds / 2);
        std::optional<platform::Data> first = burst.firstPhoto;
        if (!first && !burst.photos.empty()) first = burst.photos.front();
        if (first && onFirstPhoto) {
            auto handed = onFirstPhoto(*first);
            co_await handed;
        }
        if (burst.seconds > 0) co_await platform::sleepFor(burst.seconds / 2);
        co_return burst.photos;
    }
    vestagon::CameraTurns& turns() override { return turns_; }

    std::vector<int> counts;

private:
    vestagon::CameraTurns turns_;
};

}  // namespace testsupport
