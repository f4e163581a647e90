#include "platform/widgets/host/WidgetHost.h"

#include <dlfcn.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <fstream>

#include "platform/foundation/Defaults.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"
#include "platform/host/Window.h"
#include "platform/system/HandlerLookup.h"
#include "platform/system/InstalledCopy.h"
#include "platform/ui/Inspector.h"
#include "platform/widgets/TimelineScheduler.h"
#include "platform/widgets/host/ReloadWatch.h"

namespace platform::widgets {

namespace {

const Logger& log() {
    static const Logger logger("widgets");
    return logger;
}

// Where each family's window was last put: "x y" under "frame.<family>".
std::shared_ptr<Defaults> places() {
    static auto store = Defaults::atPath(configFolder() / "com.quorix.vestagon.widgets.json");
    return store;
}

// Keeps a window's place whenever it moves.
class PlaceKeeper final : public QObject {
public:
    PlaceKeeper(QObject* parent, std::string key) : QObject(parent), key_(std::move(key)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move)
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isVisible())
                (void)places()->setString(key_, std::to_string(w->x()) + " " + std::to_string(w->y()));
        return false;
    }

private:
    std::string key_;
};

// Lets the person move a frameless widget window by dragging it from anywhere, buttons included (a press
// that becomes a drag is no click), and close it from its context menu. Sees the events of the window's
// every part before they do, so that a button under the mouse neither hides the drag nor takes it.
class WindowHandling final : public QObject {
public:
    explicit WindowHandling(QWidget* window) : QObject(window), window_(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* part = qobject_cast<QWidget*>(watched);
        if (!part || (part != window_ && !window_->isAncestorOf(part))) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (e->button() == Qt::LeftButton) pressedAt_ = e->globalPosition().toPoint();
                dragging_ = false;
                return false;
            }
            case QEvent::MouseMove: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (!pressedAt_ || !(e->buttons() & Qt::LeftButton)) return false;
                QPoint now = e->globalPosition().toPoint();
                if (!dragging_) {
                    if ((now - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return false;
                    dragging_ = true;
                    origin_ = window_->pos();
                    // A window manager moves it itself; without one the window follows the mouse.
                    if (auto* handle = window_->windowHandle(); handle && handle->startSystemMove()) pressedAt_.reset();
                }
                if (pressedAt_) window_->move(origin_ + (now - *pressedAt_));
                return true;
            }
            case QEvent::MouseButtonRelease: {
                bool dragged = dragging_;
                pressedAt_.reset();
                dragging_ = false;
                return dragged;
            }
            case QEvent::ContextMenu: {
                QMenu menu;
                QObject::connect(menu.addAction(QStringLiteral("Close")), &QAction::triggered, window_,
                                 &QWidget::close);
                menu.exec(static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
            default: return false;
        }
    }

private:
    QWidget* window_;
    std::optional<QPoint> pressedAt_;
    QPoint origin_;
    bool dragging_ = false;
};

// The program path as a desktop entry's Exec: in double quotes with the shell's special characters escaped,
// "%" doubled, then the key file's own escapes. None for a path no entry can hold.
std::optional<std::string> execLine(const std::string& program) {
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '\n' || c == '\r') return std::nullopt;
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) value += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return value;
}

}  // namespace

bool WidgetHost::installLauncherEntry(const std::filesystem::path& program) {
    if (auto installed = installedCopyEntry("com.quorix.vestagon.widgets.desktop", program)) {
        log().notice("widget host: the launcher's entry starts the installed copy {}; it is left as it is",
                     Private(installed->string()));
        return true;
    }
    auto exec = execLine(program.string());
    if (!exec) return false;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if ((!dataHome || !*dataHome) && (!home || !*home)) return false;
    std::filesystem::path folder = (dataHome && *dataHome ? std::filesystem::path(dataHome)
                                                          : std::filesystem::path(home) / ".local/share") /
                                   "applications";
    std::string text =
        "[Desktop Entry]\nType=Application\nName=Vestagon widget\nGenericName=Vestagon\n"
        "Comment=Whether Vestagon is on, and any unconfirmed unlocks.\nExec=" +
        *exec + "\nIcon=security-high\nTerminal=false\nCategories=Utility;Security;\n";
    auto file = folder / "com.quorix.vestagon.widgets.desktop";
    auto old = readFile(file, maxTextFileBytes);
    if (old.ok() && stringFrom(*old.data) == text) return true;
    if (!makeFolder(folder) || !writeFileAtomically(file, text)) {
        log().error("widget host: the launcher's entry was not written");
        return false;
    }
    log().notice("widget host: the launcher's entry was written");
    return true;
}

struct WidgetHost::Shown {
    WidgetFamily family;
    DrawableEntry entry;
    std::unique_ptr<host::Window> window;
    std::unique_ptr<TimelineScheduler> scheduler;
};

WidgetHost::WidgetHost(WidgetHostOptions options) : options_(std::move(options)) {}

WidgetHost::~WidgetHost() {
    watch_.reset();
    shown_.clear();
    // The plug-in stays loaded: views it made may still be referenced until the process ends.
}

bool WidgetHost::load(const std::filesystem::path& path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        log().error("widget host: the plug-in did not load: {}", Private(std::string(dlerror())));
        return false;
    }
    auto entry = reinterpret_cast<BundleEntryPoint>(dlsym(handle_, bundleEntryPointName));
    if (!entry) {
        log().error("widget host: the plug-in has no entry point {}", Public(std::string(bundleEntryPointName)));
        return false;
    }
    const WidgetBundle* bundle = entry(options_.interfaceVersion);
    if (!bundle) {
        log().error("widget host: the plug-in does not speak interface version {}", options_.interfaceVersion);
        return false;
    }
    if (bundle->widgets.empty()) {
        log().error("widget host: the plug-in offers no widget");
        return false;
    }
    widget_ = &bundle->widgets.front();
    log().notice("widget host: plug-in loaded, interface version {}", options_.interfaceVersion);
    return true;
}

bool WidgetHost::openLink(const std::string& url) {
    // Only the program's own scheme, through the desktop's handler for it (the program's entry, reached
    // over the bus); nothing else is opened, and no command line is ever made from a link. GIO finds the
    // handler in the handler lookup's process, so that the files it reads neither stall nor swell the host.
    if (url.rfind("vestagon:", 0) != 0) {
        log().error("widget host: a link of another scheme was refused");
        return false;
    }
    HandlerLookup::open(url, [](bool opened) {
        if (opened)
            log().info("widget host: a link was handed to the program");
        else
            log().error("widget host: the link was not opened");
    });
    return true;
}

namespace {

// The window's content: the entry's view with the margins, on the widget's background.
ui::View framed(const WidgetHost::Shown& shown, const StaticConfiguration& widget) {
    auto size = displaySize(shown.family);
    ui::View content = shown.entry.view ? shown.entry.view() : ui::EmptyView();
    return content.padding(contentMargin)
        .frame(size.width, size.height, ui::Alignment::topLeading)
        .background(widget.containerBackground);
}

std::unique_ptr<host::Window> makeWindow(const std::shared_ptr<WidgetHost::Shown>& shown,
                                         const StaticConfiguration& widget, const WidgetHostOptions& options,
                                         std::optional<ui::ColorScheme> scheme) {
    std::weak_ptr<WidgetHost::Shown> weak = shown;
    auto window = std::make_unique<host::Window>(
        [weak, &widget] {
            auto s = weak.lock();
            return s ? framed(*s, widget) : ui::EmptyView();
        },
        host::WindowOptions{.title = widget.displayName, .size = displaySize(shown->family), .colorScheme = scheme});
    ui::Environment env = window->graph().baseEnvironment();
    env.set<WidgetFamilyKey>(shown->family);
    env.set<WidgetRenderingModeKey>(options.mode);
    env.openURL = [](const std::string& url) { WidgetHost::openLink(url); };
    window->graph().setBaseEnvironment(env);
    return window;
}

}  // namespace

std::optional<ui::ColorScheme> WidgetHost::wantedScheme() const {
    if (options_.scheme) return options_.scheme;
    return widget_->colorScheme ? widget_->colorScheme() : std::nullopt;
}

namespace {

void logScheme(std::optional<ui::ColorScheme> scheme) {
    log().notice("widget host: drawn in the {} colour scheme",
                 Public(std::string(!scheme                            ? "desktop's"
                                    : *scheme == ui::ColorScheme::dark ? "dark"
                                                                       : "light")));
}

}  // namespace

void WidgetHost::followScheme() {
    auto scheme = wantedScheme();
    if (scheme == scheme_) return;
    scheme_ = scheme;
    for (auto& s : shown_) s->window->setColorScheme(scheme);
    logScheme(scheme);
}

void WidgetHost::show() {
    scheme_ = wantedScheme();
    logScheme(scheme_);
    for (auto family : options_.families) {
        auto shown = std::make_shared<Shown>();
        shown->family = family;
        shown->window = makeWindow(shown, *widget_, options_, scheme_);
        QWidget* w = shown->window->widget();
        w->setWindowFlags(w->windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
        std::string key = "frame." + std::string(familyName(family));
        if (auto place = places()->stringForKey(key)) {
            int x = 0, y = 0;
            if (std::sscanf(place->c_str(), "%d %d", &x, &y) == 2) w->move(x, y);
        }
        w->installEventFilter(new PlaceKeeper(w, key));
        new WindowHandling(w);
        TimelineContext context{family, displaySize(family), options_.gallery};
        if (options_.gallery) {
            widget_->snapshot(context, [&](DrawableEntry e) { shown->entry = std::move(e); });
        } else {
            std::weak_ptr<Shown> weak = shown;
            shown->scheduler = std::make_unique<TimelineScheduler>(*widget_, context,
                                                                   [this, weak](const DrawableEntry& e) {
                                                                       if (auto s = weak.lock()) {
                                                                           s->entry = e;
                                                                           s->window->graph().setNeedsRender();
                                                                           drawn();
                                                                       }
                                                                   });
        }
        shown_.push_back(shown);
    }
    for (auto& s : shown_) s->window->show();
    for (auto& s : shown_)
        if (s->scheduler) s->scheduler->reload();
    if (!options_.gallery)
        watch_ = std::make_unique<ReloadWatch>([this] {
            followScheme();
            for (auto& s : shown_)
                if (s->scheduler) s->scheduler->reload();
        });
    drawn();
}

void WidgetHost::drawn() {
    if (!options_.textsFile) return;
    std::string lines;
    for (auto& s : shown_) {
        s->window->update();
        ui::Inspector ui(s->window->graph());
        lines += std::string(familyName(s->family)) + ":";
        for (const auto& t : ui.texts()) lines += " " + t + " |";
        lines += "\n";
    }
    if (auto written = writeFileAtomically(*options_.textsFile, lines); !written)
        log().error("widget host: the texts were not written: {}", Private(written.message));
}

bool WidgetHost::click(const std::string& title) {
    for (auto& s : shown_) {
        s->window->update();
        ui::Inspector ui(s->window->graph());
        const ui::Node* button = ui.button(title);
        if (!button) continue;
        // The button's own widget, clicked in its middle as the mouse would.
        QWidget* target = s->window->widgetFor(button->identity);
        if (!target) return false;
        QPointF local(target->width() / 2.0, target->height() / 2.0);
        QPointF global = target->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        return true;
    }
    return false;
}

bool WidgetHost::writeSnapshots(const std::filesystem::path& folder) {
    std::vector<ui::ColorScheme> schemes = options_.scheme ? std::vector{*options_.scheme}
                                                           : std::vector{ui::ColorScheme::light, ui::ColorScheme::dark};
    bool all = true;
    for (auto family : options_.families)
        for (auto scheme : schemes) {
            auto shown = std::make_shared<Shown>();
            shown->family = family;
            TimelineContext context{family, displaySize(family), options_.gallery};
            widget_->snapshot(context, [&](DrawableEntry e) { shown->entry = std::move(e); });
            shown->window = makeWindow(shown, *widget_, options_, scheme);
            shown->window->show();
            for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
            shown->window->update();
            std::string name = std::string(familyName(family)) +
                               (scheme == ui::ColorScheme::dark ? "-dark" : "-light") +
                               (options_.mode == WidgetRenderingMode::fullColor ? "" : "-accented") + ".png";
            if (!shown->window->savePNG((folder / name).string(), 2)) {
                log().error("widget host: {} not written", Private(name));
                all = false;
            }
            shown->window->close();
        }
    return all;
}

}  // namespace platform::widgets
