#include "platform/system/DesktopIdleTime.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <atomic>
#include <cstdlib>

// Xlib after Qt: its macros (Bool, Status, None) break Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include "platform/system/BusConnection.h"

namespace platform {

namespace {

std::optional<double> askBus(const DesktopIdleTime::Options& options, const QString& service, const QString& path,
                             const QString& interface, const QString& method) {
    static std::atomic<int> counter{0};
    // A connection of its own per read: reads run on worker threads.
    QString name = QStringLiteral("vestagon-idle-%1").arg(counter++);
    std::optional<double> seconds;
    {
        QDBusConnection bus = openBus(BusKind::session, options.busAddress, name, "idle time");
        if (bus.isConnected()) {
            QDBusMessage ask = QDBusMessage::createMethodCall(service, path, interface, method);
            QDBusMessage reply = bus.call(ask, QDBus::Block, options.callTimeoutMs);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                bool ok = false;
                qulonglong ms = reply.arguments().first().toULongLong(&ok);
                if (ok) seconds = static_cast<double>(ms) / 1000.0;
            }
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return seconds;
}

std::optional<double> askX11() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return std::nullopt;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return std::nullopt;
    std::optional<double> seconds;
    int event = 0, error = 0;
    if (XScreenSaverQueryExtension(dpy, &event, &error)) {
        XScreenSaverInfo* info = XScreenSaverAllocInfo();
        if (info && XScreenSaverQueryInfo(dpy, DefaultRootWindow(dpy), info))
            seconds = static_cast<double>(info->idle) / 1000.0;
        if (info) XFree(info);
    }
    XCloseDisplay(dpy);
    return seconds;
}

}  // namespace

std::optional<double> DesktopIdleTime::ask(Source source, const Options& options) {
    switch (source) {
        case Source::mutter:
            return askBus(options, QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                          QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                          QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime"));
        case Source::screenSaver:
            return askBus(options, QStringLiteral("org.freedesktop.ScreenSaver"),
                          QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
                          QStringLiteral("GetSessionIdleTime"));
        case Source::x11: return options.useX11 ? askX11() : std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::pair<DesktopIdleTime::Source, double>> DesktopIdleTime::firstAnswer(const Options& options) {
    for (Source source : {Source::mutter, Source::screenSaver, Source::x11})
        if (auto seconds = ask(source, options)) return std::pair(source, *seconds);
    return std::nullopt;
}

Async<std::optional<double>> DesktopIdleTime::secondsSinceInput() {
    Options options = options_;
    auto read = onWorker([options]() -> std::optional<double> {
        auto answer = firstAnswer(options);
        if (!answer) return std::nullopt;
        return answer->second;
    });
    co_return co_await read;
}

}  // namespace platform
