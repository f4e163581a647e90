// The check-in watch: construction from the stored state, the start, turning on and off, and the gate.
#include "Kestrane/alerts/AlertWatch.h"

#include <cmath>

#include "Kestrane/account/WatchLog.h"
#include "platform/runtime/After.h"
#include "platform/security/Crypto.h"
#include "platform/system/SessionNotices.h"

namespace vestagon {

using platform::Date;
using platform::UUID;

namespace {

double randomJitter() {
    std::uint64_t bits = 0;
    if (!platform::crypto::fillRandom(std::span(reinterpret_cast<std::uint8_t*>(&bits), sizeof bits))) return 0.5;
    // 53 random bits over 2^53 - 1: both ends can come.
    return static_cast<double>(bits >> 11) / 9007199254740991.0;
}

}  // namespace

AlertWatch::AlertWatch(Parts parts) : c_(std::move(parts)) {}

AlertWatch::~AlertWatch() = default;

std::shared_ptr<AlertWatch> AlertWatch::make(Parts parts) {
    std::shared_ptr<AlertWatch> watch(new AlertWatch(std::move(parts)));
    watch->loadState();
    return watch;
}

AlertWatch::Account AlertWatch::accountOver(const std::shared_ptr<VaultAccount>& account) {
    return {[account] { return account->canUseService(); }, [account] { return account->token(); },
            [account] { return account->sessionUnreadable(); }};
}

constinit platform::SharedInstance<AlertWatch> AlertWatch::instance;

void AlertWatch::loadState() {
    auto& c = c_;
    if (!c.defaults) c.defaults = platform::Defaults::standardShared();
    if (!c.now) c.now = [] { return Date::now(); };
    if (!c.jitter) c.jitter = randomJitter;
    if (!c.backstopOn) c.backstopOn = [] { return true; };
    if (!c.deviceId) c.deviceId = [] { return std::string(); };
    if (!c.deviceName) c.deviceName = [] { return std::string("Mac"); };
    if (!c.timeZone) c.timeZone = [] { return std::string("UTC"); };
    if (!c.emailAlerts) c.emailAlerts = [] { return false; };
    if (!c.loginItem) c.loginItem = [] { return std::optional<bool>(); };
    if (!c.sessionMark) c.sessionMark = [] { return std::optional<platform::Json>(); };
    if (!c.account.isSignedIn) c.account.isSignedIn = [] { return false; };
    if (!c.account.token) c.account.token = [] { return std::optional<std::string>(); };
    if (!c.account.sessionUnreadable) c.account.sessionUnreadable = [] { return false; };
    if (!c.waitOutSleepCap)
        c.waitOutSleepCap = [](double seconds) -> platform::Async<void> {
            co_await platform::sleepFor(std::max(0.0, seconds));
        };
    folder_ = c.folder ? *c.folder : defaultOutboxFolder();
    legacyFolder_ = c.legacyFolder;

    auto backstop = c.defaults->objectForKey("watch.backstop");
    sendsWhenSilenced.set(!(backstop && backstop->get<bool>() && !*backstop->get<bool>()));
    includesFirstPhoto.set(c.defaults->boolForKey("watch.photo"));

    if (!c.inert) {
        if (auto data = c.defaults->dataForKey("watch.outbox")) {
            auto json = platform::parseJson(platform::stringFrom(*data));
            auto read = json ? AlertWatchOutbox::fromJson(*json) : std::nullopt;
            if (read)
                outbox_ = std::move(*read);
            else
                keepUnreadableAside("watch.outbox");
        }
        if (auto data = c.defaults->dataForKey("watch.events")) {
            auto json = platform::parseJson(platform::stringFrom(*data));
            auto read = json ? decodeWatched(*json) : std::nullopt;
            if (read)
                watched_ = std::move(*read);
            else
                keepUnreadableAside("watch.events");
        }
        // A photo flagged as queued whose op is gone may be sent again.
        std::set<UUID> photoOps;
        for (const auto& op : outbox_.ops)
            if (op.route == AlertWatchRoute::pendingPhoto && op.eventID) photoOps.insert(*op.eventID);
        for (auto& [id, record] : watched_)
            if (record.photoQueued && !photoOps.count(id)) record.photoQueued = false;
    }
    backstopApplied_ = sendsWhenSilenced.get() && c.backstopOn();
    if (c.inert) return;

    prepareFolder(folder_);
    moveOutboxOnce();
    checkFreshContainer();
    if (!c.sessionIdentifier) {
        deleteFiles(outbox_.resetAfterRelaunch({}));
        stopNotingSentThisRun();
    }
    sweepOutboxFolder();
}

void AlertWatch::keepUnreadableAside(const std::string& key) {
    // The watch starts without it, as if it were missing; the bytes stay under a key of their own.
    auto value = c_.defaults->objectForKey(key);
    if (!value) return;
    c_.defaults->setObject(key + ".unreadable", *value);
    watchLog().error("start: {} unreadable, kept aside as {}.unreadable", platform::Public(key), platform::Public(key));
}

void AlertWatch::setSendsWhenSilenced(bool on) {
    bool old = sendsWhenSilenced.get();
    sendsWhenSilenced.set(on);
    sendsWhenSilencedChanged(old);
}

void AlertWatch::setIncludesFirstPhoto(bool on) {
    includesFirstPhoto.set(on);
    c_.defaults->setBool("watch.photo", on);
}

bool AlertWatch::signedIn() const { return c_.account.isSignedIn(); }
std::optional<std::string> AlertWatch::token() const { return c_.account.token(); }
bool AlertWatch::toldOn() const { return c_.defaults->boolForKey("watch.toldOn"); }

bool AlertWatch::mayCheckIn() const { return !c_.inert && sendsWhenSilenced.get() && c_.backstopOn() && signedIn(); }

void AlertWatch::startWatch(bool on) {
    if (c_.inert || started_) return;
    started_ = true;
    const bool backstop = sendsWhenSilenced.get() && c_.backstopOn();
    watchLog().notice("start: {}, backstop {}, enabled {}, {} queued", platform::Public(on ? "on" : "off"),
                      platform::Public(backstop ? "on" : "off"), backstop && signedIn(),
                      static_cast<std::int64_t>(outbox_.ops.size()));

    auto& workspace = c_.workspace ? *c_.workspace : platform::workspaceNoticeCenter();
    auto& app = c_.appCenter ? *c_.appCenter : platform::runtime().notices();
    observe(workspace, platform::workspace_notice::willSleep, [](AlertWatch& w) { w.willSleep(SleepKind::sleep); });
    observe(workspace, platform::workspace_notice::willPowerOff,
            [](AlertWatch& w) { w.willSleep(SleepKind::shutDown); });
    observe(workspace, platform::workspace_notice::didWake, [](AlertWatch& w) { w.didWake(); });
    observe(app, platform::application_notice::didBecomeActive, [](AlertWatch& w) {
        if (w.c_.inert) return;
        w.declareAwake();
        w.outboxPass();
    });
    observe(app, platform::application_notice::willTerminate, [](AlertWatch& w) { w.willTerminate(); });

    if (c_.watchesSystemPower) {
        std::weak_ptr<AlertWatch> weak = weak_from_this();
        systemPower_ = platform::makeSystemPower(
            [weak](platform::SystemPower::Message message, platform::SystemPower::Allow allow) {
                auto self = weak.lock();
                if (!self) {
                    allow();
                    return;
                }
                self->holdSleep(std::move(allow), message == platform::SystemPower::Message::willPowerOff
                                                      ? SleepKind::shutDown
                                                      : SleepKind::sleep);
            });
    }

    if (c_.sessionIdentifier) {
        if (signedIn()) {
            auto background = sessions().second;
            std::weak_ptr<AlertWatch> weak = weak_from_this();
            background->getAllTasks([weak](const platform::URLTaskList& tasks) {
                if (auto self = weak.lock()) self->recoverTasks(tasks);
            });
        } else {
            stopNotingSentThisRun();
        }
    } else {
        stopNotingSentThisRun();
        clearTemporaryFolder({});
    }

    chooseResetAtStart(on);
    c_.defaults->removeObjectForKey("watch.shutDownMark");

    if (!c_.backstopOn() && toldOn() && signedIn()) {
        storeReset(std::nullopt);
        queueBeat(false, false, true, false, "backstop-off");
    }

    // The beat that tells the service where the guard stands, and the outbox's first pass, come one turn
    // later: at the program's start that is after its tray item is up, which need not wait for the beat's
    // settings writes and transfer.
    isOn_ = !on;
    platform::runtime().loop().post([weak = weak_from_this(), on] {
        auto self = weak.lock();
        if (!self) return;
        self->setOn(on);
        if (on && !self->mayCheckIn()) {
            self->launchCheck_.cancel();
            self->launchCheck_ = platform::after(30.0, platform::weakly(self, &AlertWatch::sessionChanged));
        }
        self->outboxPass();
    });
}

void AlertWatch::chooseResetAtStart(bool on) {
    const bool updatingFlag = c_.defaults->boolForKey("watch.updating");
    c_.defaults->removeObjectForKey("watch.updating");
    std::optional<std::string> reason;
    if (updatingFlag) {
        c_.defaults->setBool("watch.toldOn", true);
        if (!on) reason = "state";
    } else if (toldOn()) {
        if (!on) {
            reason = "state";
        } else if (!c_.defaults->boolForKey("watch.asleep")) {
            reason = "quit";
        } else {
            // A shut-down was announced; a start in the same boot and login session did not power off.
            auto stored = storedShutDownMark();
            auto current = c_.sessionMark();
            auto boot = [](const std::optional<platform::Json>& m) {
                return m ? platform::readDouble(*m, "boot").value : std::nullopt;
            };
            auto session = [](const std::optional<platform::Json>& m) {
                return m ? platform::readInt(*m, "session").value : std::nullopt;
            };
            if (boot(stored) && boot(current) && session(stored) && session(current) &&
                std::fabs(*boot(stored) - *boot(current)) <= 1.0 && *session(stored) == *session(current))
                reason = "unverified-quit";
        }
    }
    if (reason && !storedReset()) storeReset(AlertWatchReset{*reason, UUID::random()});
}

void AlertWatch::setOn(bool on) {
    if (c_.inert) return;
    const bool changed = isOn_ != on;
    isOn_ = on;
    if (isUpdating_) {
        isUpdating_ = false;
        c_.defaults->removeObjectForKey("watch.updating");
    }
    setKeepAwakeActivity(on);
    shutDownTask_.cancel();
    isAsleep_ = false;
    if (on) {
        if (mayCheckIn()) queueBeat(true, false, changed, true, std::nullopt);
        startHeartbeat();
    } else {
        stopHeartbeat();
        if (toldOn() && signedIn()) queueBeat(false, false, true, true, "off");
    }
}

void AlertWatch::setKeepAwakeActivity(bool on) {
    if (on && !activity_) {
        activity_ = true;
        if (c_.beginActivity) c_.beginActivity();
    } else if (!on && activity_) {
        activity_ = false;
        if (c_.endActivity) c_.endActivity();
    }
}

void AlertWatch::observe(platform::NoticeCenter& center, const std::string& name,
                         std::function<void(AlertWatch&)> handler) {
    std::weak_ptr<AlertWatch> weak = weak_from_this();
    observers_.push_back(center.addObserver(name, [weak, handler = std::move(handler)](const platform::Notice&) {
        platform::assertMainActor();
        if (auto self = weak.lock()) handler(*self);
    }));
}

bool AlertWatch::keepsWatched(const UUID& id, const Watched& record, Date now) const {
    if (now.since(record.at) < 1200) return true;
    for (const auto& op : outbox_.ops)
        if (op.eventID == id) return true;
    return false;
}

}  // namespace vestagon
