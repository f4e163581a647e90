#pragma once
// The power alarm: while the guard is on, pulling the adapter or closing the lid records a trigger unlock
// in the store and sounds a loud looping alarm; an unlock that ends unconfirmed can sound it too. Only an
// owner proof, for any purpose, stops it (the store's owner-proved hook). Beside it, staying awake: while
// the guard is on and the switch is on, the computer does not go to sleep by itself.
//
// The reason that sounds is kept under "alarm.sounding" until the alarm stops, so an alarm the program
// ended without a proof sounds again at the next launch while the guard is still on. In direct builds the
// alarm also raises the output to full, keeps it there each second and puts the volume found at the start
// back when it stops; that volume is kept under "alarm.savedVolume" while it sounds, so that a relaunch
// still restores the owner's volume and not the full one.
//
// One shared instance; main actor only. The alarm window opens and closes through two closures the window
// manager fills (a missing one is logged once). Hooks, timers and observers hold the engine weakly.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/extras/AlarmOutput.h"
#include "Kestrane/extras/AlarmSettings.h"
#include "Kestrane/extras/GuardLink.h"
#include "Kestrane/extras/PowerWatcher.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/media/AudioSystem.h"
#include "platform/runtime/NoticeCenter.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/RepeatingTimer.h"
#include "platform/system/PowerAssertions.h"

namespace vestagon {

class AlarmEngine final : public platform::ObservableObject, public std::enable_shared_from_this<AlarmEngine> {
public:
    static constexpr std::string_view soundingKey = "alarm.sounding";
    static constexpr std::string_view savedVolumeKey = "alarm.savedVolume";
    static constexpr const char* stayAwakeName = "Vestagon is on";
    static constexpr double keepLoudInterval = 1.0;

    struct Options {
        std::shared_ptr<platform::Defaults> defaults;
        /// Where wake is announced (none: the session's workspace centre).
        platform::NoticeCenter* workspace = nullptr;
        /// The alarm sound (empty: "VestagonAlarm.wav" beside the program).
        std::filesystem::path sound;
        /// Whether this build touches the output volume (the shared engine: isDirectDistribution()).
        bool directDistribution = false;
    };

    explicit AlarmEngine(Options options);
    ~AlarmEngine() override;

    static platform::SharedInstance<AlarmEngine> instance;
    static AlarmEngine& shared() { return instance.get(); }

    /// The Info file's "VestagonDistribution" is "direct"; read once.
    static bool isDirectDistribution();

    /// The reason that sounds now; none while silent.
    platform::Published<std::optional<std::string>> sounding{this, std::nullopt};

    /// Show and close the alarm window; filled by the window manager.
    std::function<void()> openAlarm;
    std::function<void()> closeAlarm;

    /// Wires the engine to the guard and the settings at launch. Called once; the wiring also sends the
    /// guard's owner proofs to stop() and its unconfirmed unlocks to unconfirmedUnlock().
    void start(GuardLink guard, const std::shared_ptr<AlarmSettings>& settings);
    /// Starts the alarm for `reason` unless one sounds already (the first reason stays).
    void sound(const std::string& reason);
    /// Stops the alarm, restores the volume and closes the window; nothing while silent.
    void stop();
    /// An unlock ended without a proof: sounds when the switch is on and the guard too, unless a trigger
    /// recorded the unlock or it was only an attempt.
    void unconfirmedUnlock(bool triggered, bool attemptOnly);

    // What the engine holds now (for screens and tests).
    PowerWatcher& watcher() { return *watcher_; }
    bool holdsStayAwake() const { return awake_.has_value(); }
    bool keepsLoud() const { return keepLoud_.isValid(); }
    bool isPlaying() const { return audio_ && audio_->isRunning(); }
    const std::optional<SavedVolume>& saved() const { return saved_; }

private:
    void begin(const std::string& reason, bool resumed);
    void powerChanged(const PowerReading& old, const PowerReading& now);
    void lidPollRule();
    void stayAwakeRule();
    void setStayAwake(bool on);
    void wake();
    void raise();
    void play();
    void window(bool open);
    bool armed() const;

    Options options_;
    GuardLink guard_;
    std::shared_ptr<AlarmSettings> settings_;
    std::shared_ptr<PowerWatcher> watcher_;
    std::unique_ptr<platform::LoopingSound> audio_;
    std::optional<platform::SoundData> decoded_;
    std::optional<platform::PowerAssertionID> awake_;
    std::optional<SavedVolume> saved_;
    platform::RepeatingTimer keepLoud_;
    platform::CancellableSet cancellables_;
    std::vector<platform::ObserverToken> observers_;
    bool openLogged_ = false;
    bool closeLogged_ = false;
};

}  // namespace vestagon
