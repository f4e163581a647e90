#include "platform/system/SystemdAppLaunches.h"

#include <QDBusMessage>
#include <vector>

#include "platform/foundation/Logger.h"
#include "platform/runtime/NoticeCenter.h"
#include "platform/system/AppActivity.h"
#include "platform/system/BusConnection.h"

namespace platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.systemd1");
const QString path = QStringLiteral("/org/freedesktop/systemd1");
const QString manager = QStringLiteral("org.freedesktop.systemd1.Manager");

const Logger& log() {
    static const Logger logger("watch");
    return logger;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// systemd's escapes ("\x2d" for "-") undone; none when an escape is broken.
std::optional<std::string> unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 3 >= text.size()) return std::nullopt;
        if (text[i + 1] != 'x') return std::nullopt;
        int high = hexValue(text[i + 2]);
        int low = hexValue(text[i + 3]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 3;
    }
    return out;
}

std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        auto at = text.find(by, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

std::optional<std::string> applicationFromUnitName(const std::string& unit) {
    constexpr std::string_view prefix = "app-";
    if (!unit.starts_with(prefix)) return std::nullopt;
    std::string body;
    if (unit.ends_with(".scope")) {
        body = unit.substr(prefix.size(), unit.size() - prefix.size() - 6);
        auto last = body.find_last_of('-');
        if (last == std::string::npos) return std::nullopt;  // no random part
        body.resize(last);
    } else if (unit.ends_with(".service")) {
        body = unit.substr(prefix.size(), unit.size() - prefix.size() - 8);
        if (auto at = body.find('@'); at != std::string::npos) body.resize(at);
    } else {
        return std::nullopt;
    }
    // The id's own "-" are escaped, so a raw "-" can only follow the launcher.
    auto parts = split(body, '-');
    if (parts.size() > 2 || parts.back().empty()) return std::nullopt;
    auto id = unescaped(parts.back());
    if (!id || id->empty()) return std::nullopt;
    return id;
}

SystemdAppLaunches::SystemdAppLaunches(NoticeCenter& workspace, Options options)
    : workspace_(workspace), options_(std::move(options)) {}

SystemdAppLaunches::~SystemdAppLaunches() {}

bool SystemdAppLaunches::start() {
    if (!bus_.open(options_.busAddress, "app launches")) return false;
    bool ok = bus_->connect(service, path, manager, QStringLiteral("UnitNew"), this, SLOT(onUnitNew(QDBusMessage)));
    if (!ok) {
        log().error("app launches: couldn't subscribe to the service manager's new units");
        return false;
    }
    // The manager sends its signals only to clients that asked for them.
    bus_->call(QDBusMessage::createMethodCall(service, path, manager, QStringLiteral("Subscribe")), QDBus::NoBlock);
    return true;
}

void SystemdAppLaunches::onUnitNew(const QDBusMessage& message) {
    const auto arguments = message.arguments();
    if (arguments.isEmpty()) return;
    auto id = applicationFromUnitName(arguments.first().toString().toStdString());
    if (!id) return;
    workspace_.post(app_notice::didLaunchApplication, {{app_notice::applicationKey, *id}});
}

}  // namespace platform
