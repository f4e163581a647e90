#pragma once
// A sound server the test scripts: devices with volume elements and a mute, failures on demand, and
// looping sounds it can stop as a sleep would. Installed as the audio system while the object lives.
//
//   testsupport::FakeAudioSystem audio;
//   auto& speakers = audio.add({.id = 41, .name = "speakers", .builtIn = true, .hasOutput = true});
//   speakers.levels[0] = 0.4f;  speakers.muted = 1;
//   audio.playFails = true;     // the next playLoop() answers none
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/media/AudioSystem.h"

namespace testsupport {

class FakeAudioSystem final : public platform::AudioSystem {
public:
    struct Device {
        platform::AudioDevice info;
        /// The elements that have a volume, and their values.
        std::map<std::uint32_t, float> levels;
        /// Elements that have a volume whose read fails.
        std::set<std::uint32_t> failingLevels;
        /// The mute value; none: the device has no mute.
        std::optional<std::uint32_t> muted;
        bool muteReadFails = false;
    };
    struct Played {
        std::optional<platform::AudioDeviceID> device;
        std::size_t frames = 0;
        bool running = true;
    };

    bool listFails = false;
    std::optional<platform::AudioDeviceID> defaultDevice;
    bool playFails = false;
    std::deque<Device> list;  // a deque: add() hands out references that stay valid
    /// Every write, in order: (device, element or "mute" as 99, value).
    struct Write {
        platform::AudioDeviceID device;
        std::uint32_t element;
        float value;
        bool operator==(const Write&) const = default;
    };
    std::vector<Write> writes;
    /// Every sound started, in order; `running` false once stopped or cut off.
    std::vector<std::shared_ptr<Played>> played;
    int reads = 0;

    static constexpr std::uint32_t muteElement = 99;

    FakeAudioSystem() : scope_(*this) {}

    Device& add(platform::AudioDevice info) {
        list.push_back({info, {}, {}, std::nullopt, false});
        return list.back();
    }
    Device* find(platform::AudioDeviceID id) {
        for (auto& d : list)
            if (d.info.id == id) return &d;
        return nullptr;
    }
    /// The sound playing now, if any.
    std::shared_ptr<Played> playing() const {
        for (auto& p : played)
            if (p->running) return p;
        return nullptr;
    }
    /// The server stops every sound (the computer slept, the server went).
    void cutOff() {
        for (auto& p : played) p->running = false;
    }

    std::optional<std::vector<platform::AudioDevice>> devices() override {
        ++reads;
        if (listFails) return std::nullopt;
        std::vector<platform::AudioDevice> out;
        for (const auto& d : list) out.push_back(d.info);
        return out;
    }
    std::optional<platform::AudioDeviceID> defaultOutput() override {
        ++reads;
        return defaultDevice;
    }
    bool hasVolume(platform::AudioDeviceID id, std::uint32_t element) override {
        Device* d = find(id);
        return d && (d->levels.count(element) != 0 || d->failingLevels.count(element) != 0);
    }
    std::optional<float> volume(platform::AudioDeviceID id, std::uint32_t element) override {
        ++reads;
        Device* d = find(id);
        if (!d || d->failingLevels.count(element) != 0) return std::nullopt;
        auto it = d->levels.find(element);
        if (it == d->levels.end()) return std::nullopt;
        return it->second;
    }
    bool setVolume(platform::AudioDeviceID id, std::uint32_t element, float value) override {
        writes.push_back({id, element, value});
        Device* d = find(id);
        if (!d || d->levels.count(element) == 0) return false;
        d->levels[element] = value;
        return true;
    }
    bool hasMute(platform::AudioDeviceID id) override {
        Device* d = find(id);
        return d && (d->muted.has_value() || d->muteReadFails);
    }
    std::optional<std::uint32_t> mute(platform::AudioDeviceID id) override {
        ++reads;
        Device* d = find(id);
        if (!d || d->muteReadFails) return std::nullopt;
        return d->muted;
    }
    bool setMute(platform::AudioDeviceID id, std::uint32_t value) override {
        writes.push_back({id, muteElement, static_cast<float>(value)});
        Device* d = find(id);
        if (!d || !d->muted) return false;
        d->muted = value;
        return true;
    }
    std::unique_ptr<platform::LoopingSound> playLoop(const platform::SoundData& sound,
                                                     std::optional<platform::AudioDeviceID> device) override {
        if (playFails) return nullptr;
        auto p = std::make_shared<Played>(Played{device, sound.frames(), true});
        played.push_back(p);
        return std::make_unique<Loop>(p);
    }

private:
    class Loop final : public platform::LoopingSound {
    public:
        explicit Loop(std::shared_ptr<Played> p) : played_(std::move(p)) {}
        ~Loop() override { played_->running = false; }
        bool isRunning() const override { return played_->running; }
        void stop() override { played_->running = false; }

    private:
        std::shared_ptr<Played> played_;
    };

    platform::ScopedAudioSystem scope_;
};

}  // namespace testsupport
