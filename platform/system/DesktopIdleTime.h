#pragma once
// The desktop's idle time, from the first source that answers, in this order:
//   1. org.gnome.Mutter.IdleMonitor GetIdletime on the session bus (GNOME on Wayland and X11), milliseconds;
//   2. org.freedesktop.ScreenSaver GetSessionIdleTime on the session bus (KDE), milliseconds;
//   3. the X11 screen-saver extension (XScreenSaverQueryInfo) on $DISPLAY, milliseconds.
// The sources are asked on the worker pool, each call limited to `callTimeoutMs`; with none answering the
// read is none.
#include <optional>
#include <string>

#include "platform/system/IdleTime.h"

namespace platform {

class DesktopIdleTime final : public IdleTime {
public:
    enum class Source { mutter, screenSaver, x11 };

    struct Options {
        /// The session bus; empty: $DBUS_SESSION_BUS_ADDRESS.
        std::string busAddress;
        int callTimeoutMs = 1000;
        /// Whether the X11 extension is asked (tests of the bus sources leave it out).
        bool useX11 = true;
    };

    DesktopIdleTime() : DesktopIdleTime(Options()) {}
    explicit DesktopIdleTime(Options options) : options_(std::move(options)) {}

    Async<std::optional<double>> secondsSinceInput() override;

    /// One source's answer, blocking; none when it does not answer. Any thread.
    static std::optional<double> ask(Source source, const Options& options);
    /// Every source in order, blocking: the first answer and who gave it.
    static std::optional<std::pair<Source, double>> firstAnswer(const Options& options);

private:
    Options options_;
};

}  // namespace platform
