#include "Kestrane/extras/AlarmEngine.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Logger.h"
#include "platform/runtime/Weak.h"
#include "platform/system/SessionNotices.h"

namespace vestagon {

namespace {

const platform::Logger& log() {
    static const platform::Logger logger("watch");
    return logger;
}

constexpr char unplugReason[] = "power-unplugged";
constexpr char lidReason[] = "lid-closed";
constexpr char unconfirmedReason[] = "unconfirmed-unlock";

/// The mute value raising writes: unmuted, but only when the mute state could be read.
std::optional<std::uint32_t> raisedMute(const SavedVolume& saved) {
    return saved.muted ? std::optional<std::uint32_t>(0) : std::nullopt;
}

}  // namespace

AlarmEngine::AlarmEngine(Options options)
    : options_(std::move(options)), watcher_(std::make_shared<PowerWatcher>(options_.workspace)) {
    if (options_.sound.empty()) options_.sound = platform::Bundle::main().bundlePath() / "VestagonAlarm.wav";
}

AlarmEngine::~AlarmEngine() {
    if (awake_) platform::powerAssertions().release(*awake_);
}

constinit platform::SharedInstance<AlarmEngine> AlarmEngine::instance{[] {
    return std::make_shared<AlarmEngine>(
        Options{platform::Defaults::standardShared(), nullptr, {}, isDirectDistribution()});
}};

bool AlarmEngine::isDirectDistribution() {
    static const bool direct = platform::Bundle::main().string("VestagonDistribution") == std::string("direct");
    return direct;
}

bool AlarmEngine::armed() const { return guard_.present() && guard_.armed(); }

void AlarmEngine::start(GuardLink guard, const std::shared_ptr<AlarmSettings>& settings) {
    guard_ = std::move(guard);
    settings_ = settings;
    auto self = shared_from_this();
    watcher_->changed = platform::weakly(
        self, [](AlarmEngine& e, const PowerReading& old, const PowerReading& now) { e.powerChanged(old, now); });
    watcher_->start();

    // Each rule runs one turn after a value is published, so that it reads the values as they now stand.
    platform::merge(guard_.armedChanges.signal(), settings->lid.publisher().signal())
        .receiveOnMain()
        .sink(platform::weakly(self, [](AlarmEngine& e, platform::Unit) { e.lidPollRule(); }))
        .store(cancellables_);
    platform::merge(guard_.armedChanges.signal(), settings->stayAwake.publisher().signal())
        .receiveOnMain()
        .sink(platform::weakly(self, [](AlarmEngine& e, platform::Unit) { e.stayAwakeRule(); }))
        .store(cancellables_);
    platform::NoticeCenter& workspace = options_.workspace ? *options_.workspace : platform::workspaceNoticeCenter();
    observers_.push_back(
        workspace.addObserver(platform::workspace_notice::didWake,
                              platform::weakly(self, [](AlarmEngine& e, const platform::Notice&) { e.wake(); })));

    // Resume an alarm the program ended without a proof.
    auto& defaults = *options_.defaults;
    auto reason = defaults.stringForKey(soundingKey);
    if (armed() && reason) {
        begin(*reason, true);
        return;
    }
    (void)defaults.removeObjectForKey(soundingKey);
    // The guard went off while the program was not running: put back a volume the alarm had raised.
    if (auto record = defaults.dictionaryForKey(savedVolumeKey)) {
        if (options_.directDistribution)
            if (auto before = SavedVolume::fromRecord(*record, listOutputs()))
                setVolume(before->levels, before->muted, before->device);
        (void)defaults.removeObjectForKey(savedVolumeKey);
    }
}

void AlarmEngine::powerChanged(const PowerReading& old, const PowerReading& now) {
    if (!armed() || !settings_) return;
    const char* reason = nullptr;
    if (settings_->unplugged.get() && old.onAdapter == true && now.onAdapter == false)
        reason = unplugReason;
    else if (settings_->lid.get() && now.lidClosed == true && old.lidClosed == false)
        reason = lidReason;
    if (!reason) return;
    log().notice("alarm: {}", platform::Public(reason));
    // The alarm sounds whether or not the store took the trigger.
    if (guard_.present()) (void)guard_.recordTrigger(reason);
    sound(reason);
}

void AlarmEngine::unconfirmedUnlock(bool triggered, bool attemptOnly) {
    if (triggered || attemptOnly) return;
    if (!settings_ || !settings_->unconfirmed.get() || !armed()) return;
    sound(unconfirmedReason);
}

void AlarmEngine::lidPollRule() {
    bool on = armed() && settings_ && settings_->lid.get() && PowerWatcher::lidClosedState().has_value();
    watcher_->setPollsLid(on);
}

void AlarmEngine::stayAwakeRule() { setStayAwake(armed() && settings_ && settings_->stayAwake.get()); }

void AlarmEngine::setStayAwake(bool on) {
    auto& holds = platform::powerAssertions();
    if (on && !awake_) {
        awake_ = holds.preventIdleSleep(stayAwakeName);  // none: tried again at the next change
    } else if (!on && awake_) {
        holds.release(*awake_);
        awake_.reset();
    }
}

void AlarmEngine::sound(const std::string& reason) { begin(reason, false); }

void AlarmEngine::begin(const std::string& reason, bool resumed) {
    if (sounding.get()) return;
    sounding = reason;
    auto& defaults = *options_.defaults;
    if (!defaults.setString(soundingKey, reason)) log().error("alarm: the sounding alarm wasn't saved");
    if (options_.directDistribution) {
        std::optional<SavedVolume> before;
        // After a relaunch the volume kept at the start is the owner's: the one found now may be the full one.
        if (auto record = defaults.dictionaryForKey(savedVolumeKey); resumed && record)
            before = SavedVolume::fromRecord(*record, listOutputs());
        if (!before) before = readVolume();
        if (before) {
            saved_ = before;
            if (!defaults.setObject(savedVolumeKey, before->record()))
                log().error("alarm: the volume to restore wasn't saved");
            raise();
            keepLoud_ = platform::RepeatingTimer(
                keepLoudInterval, platform::weakly(shared_from_this(), [](AlarmEngine& e) { e.raise(); }));
        }
    }
    play();
    window(true);
}

void AlarmEngine::raise() {
    if (saved_) setVolume(fullLevels(saved_->levels), raisedMute(*saved_), saved_->device);
}

void AlarmEngine::play() {
    if (!decoded_) {
        decoded_ = platform::readSoundFile(options_.sound);
        if (!decoded_) {
            log().error("alarm: the sound couldn't be read");
            return;
        }
    }
    auto loop = platform::audioSystem().playLoop(*decoded_, alarmOutput());
    if (!loop) {
        log().error("alarm: the sound couldn't be played");
        return;
    }
    audio_ = std::move(loop);
}

void AlarmEngine::stop() {
    if (!sounding.get()) return;
    sounding = std::nullopt;
    auto& defaults = *options_.defaults;
    (void)defaults.removeObjectForKey(soundingKey);
    keepLoud_.invalidate();
    if (audio_) {
        audio_->stop();
        audio_.reset();
    }
    if (saved_) {
        setVolume(saved_->levels, saved_->muted, saved_->device);
        saved_.reset();
    }
    (void)defaults.removeObjectForKey(savedVolumeKey);
    window(false);
}

void AlarmEngine::wake() {
    if (!sounding.get()) return;
    raise();
    if (audio_ && !audio_->isRunning()) {
        audio_->stop();
        audio_.reset();
    }
    if (!audio_) play();
    window(true);
}

void AlarmEngine::window(bool open) {
    auto& action = open ? openAlarm : closeAlarm;
    if (action) {
        auto run = action;
        run();
        return;
    }
    bool& logged = open ? openLogged_ : closeLogged_;
    if (logged) return;
    logged = true;
    log().error("alarm: no alarm window to {}", platform::Public(open ? "open" : "close"));
}

}  // namespace vestagon
