#include "platform/system/ClockWatch.h"

#include <sys/timerfd.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>
#include <unistd.h>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "platform/foundation/Logger.h"
#include "platform/system/BusConnection.h"

namespace platform {

namespace {

const Logger& log() {
    static const Logger logger("clock");
    return logger;
}

std::string currentZone() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    if (zone) zone->getID(id);
    std::string out;
    id.toUTF8String(out);
    return out;
}

}  // namespace

ClockWatch::ClockWatch(Options options, std::function<void()> clockSet, std::function<void()> zoneChanged)
    : options_(std::move(options)),
      clockSet_(std::move(clockSet)),
      zoneChanged_(std::move(zoneChanged)),
      zone_(currentZone()) {}

ClockWatch::~ClockWatch() {
    if (timerFd_ >= 0) ::close(timerFd_);
}

bool ClockWatch::armTimer() {
    // Far ahead on the calendar clock: it never fires, it is only cancelled when the clock is set.
    itimerspec far{};
    far.it_value.tv_sec = INT32_MAX;
    return ::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) == 0;
}

bool ClockWatch::start() {
    bool any = false;
    timerFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd_ >= 0 && armTimer()) {
        timerNotifier_ = new QSocketNotifier(timerFd_, QSocketNotifier::Read, this);
        connect(timerNotifier_, &QSocketNotifier::activated, this, &ClockWatch::onTimerCancelled);
        any = true;
    } else {
        log().error("clock: the clock-set watch couldn't start");
    }
    bus_.openInBackground(options_.busAddress, "clock", nullptr, [this](bool connected) {
        watchesTimedate_ = connected && bus_->connect(QStringLiteral("org.freedesktop.timedate1"),
                                                      QStringLiteral("/org/freedesktop/timedate1"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("PropertiesChanged"), this,
                                                      SLOT(onTimedateProperties(QString, QVariantMap, QStringList)));
    });
    if (!options_.localtimeFile.empty()) {
        // The file is replaced, not written: watch its folder and the file itself.
        files_ = new QFileSystemWatcher(this);
        auto file = QString::fromStdString(options_.localtimeFile);
        files_->addPath(QString::fromStdString(std::filesystem::path(options_.localtimeFile).parent_path().string()));
        files_->addPath(file);
        connect(files_, &QFileSystemWatcher::directoryChanged, this, &ClockWatch::onLocaltimeChanged);
        connect(files_, &QFileSystemWatcher::fileChanged, this, &ClockWatch::onLocaltimeChanged);
        any = true;
    }
    return any;
}

void ClockWatch::onTimerCancelled() {
    std::uint64_t expirations = 0;
    ssize_t got = ::read(timerFd_, &expirations, sizeof expirations);
    if (got < 0 && errno != ECANCELED) return;
    armTimer();
    log().notice("clock: the calendar clock was set");
    if (clockSet_) clockSet_();
}

void ClockWatch::onTimedateProperties(const QString&, const QVariantMap& changed, const QStringList& invalidated) {
    auto it = changed.find(QStringLiteral("Timezone"));
    if (it != changed.end()) {
        zoneChangedTo(it.value().toString().toStdString());
    } else if (invalidated.contains(QStringLiteral("Timezone"))) {
        zoneChangedTo({});
    }
}

void ClockWatch::onLocaltimeChanged() {
    auto file = QString::fromStdString(options_.localtimeFile);
    if (!files_->files().contains(file) && std::filesystem::exists(options_.localtimeFile)) files_->addPath(file);
    zoneChangedTo({});
}

void ClockWatch::zoneChangedTo(const std::string& name) {
    std::string now = adoptZone(name);
    if (now == zone_) return;  // the folder changed for another file, or both sources told the same change
    zone_ = now;
    log().notice("clock: the time zone changed to {}", Public(now));
    if (zoneChanged_) zoneChanged_();
}

std::string ClockWatch::adoptZone(const std::string& name) {
    icu::TimeZone* zone = nullptr;
    if (!name.empty()) {
        std::unique_ptr<icu::TimeZone> named(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
        if (named && *named != icu::TimeZone::getUnknown()) zone = named.release();
    }
    if (!zone) zone = icu::TimeZone::detectHostTimeZone();
    if (zone) icu::TimeZone::adoptDefault(zone);
    return currentZone();
}

}  // namespace platform
