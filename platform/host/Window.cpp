// The window: its root widget, its life from making to closing, and its pictures (snapshots, rendered views).
// The core it shares with its canvases and dialogs is in WindowCore.cpp.
#include "platform/host/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QPalette>

#include "platform/host/Accessibility.h"
#include "platform/host/BrandFonts.h"
#include "platform/host/Canvas.h"
#include "platform/host/ImageCache.h"
#include "platform/host/MemoryRelief.h"
#include "platform/host/Painter.h"
#include "platform/host/PresentationDialog.h"
#include "platform/host/QtTextMeasurer.h"
#include "platform/runtime/Runtime.h"

namespace platform::host {

using namespace platform::ui;

/// The top-level widget of a window.
class RootWidget : public Canvas {
public:
    RootWidget(const CoreRef& core) : Canvas(core, nullptr, true), core_(core) {}

protected:
    void resizeEvent(QResizeEvent* e) override {
        Canvas::resizeEvent(e);
        if (core_->options.resizable && !core_->reconciling)
            core_->graph.setProposedSize(
                ProposedSize::of({static_cast<double>(width()), static_cast<double>(height())}));
    }
    void closeEvent(QCloseEvent* e) override {
        if (core_->shouldClose && *core_->shouldClose && !(*core_->shouldClose)()) {
            e->ignore();
            return;
        }
        if (core_->onClose && *core_->onClose) (*core_->onClose)();
        e->accept();
    }
    void changeEvent(QEvent* e) override {
        Canvas::changeEvent(e);
        if (e->type() == QEvent::ActivationChange && core_->active != isActiveWindow()) {
            core_->active = isActiveWindow();
            core_->graph.setBaseEnvironment(core_->baseEnvironment());
        }
    }

private:
    CoreRef core_;
};

ColorScheme systemColorScheme() {
    QColor window = QApplication::palette().color(QPalette::Window);
    return window.lightness() < 128 ? ColorScheme::dark : ColorScheme::light;
}

namespace {

int liveWindows = 0;

/// A window's views are gone: when it was the last, what windows drew goes too, and the heap gives back
/// what they held.
void windowGone() {
    if (liveWindows == 0) {
        ImageCache::shared().clear();
        releaseFontCaches();
        if (platform::hasRuntime()) platform::runtime().notices().post(lastWindowGone);
    }
    trimHeapSoon();
}

}  // namespace

Window::Window(std::function<View()> root, WindowOptions options) : core_(std::make_shared<Core>(std::move(root))) {
    ++liveWindows;
    installAccessibility();
    watchKeyboardUse();
    core_->options = std::move(options);
    core_->onClose = &onClose;
    core_->shouldClose = &shouldClose;
    core_->graph.setMeasurer(std::make_shared<QtTextMeasurer>());
    if (core_->options.size) core_->graph.setProposedSize(ProposedSize::of(*core_->options.size));
    core_->graph.setBaseEnvironment(core_->baseEnvironment());
    auto* w = new RootWidget(core_);
    w->setWindowTitle(QString::fromStdString(core_->options.title));
    if (core_->options.size) w->resize(QSizeF(core_->options.size->width, core_->options.size->height).toSize());
    core_->rootCanvas = w;
    core_->renderedSub = core_->graph.rendered().publisher().sink([weak = std::weak_ptr<Core>(core_)](const Unit&) {
        if (auto core = weak.lock()) core->reconcile();
    });
    update();
}

Window::~Window() {
    core_->renderedSub.cancel();
    for (auto& [id, d] : core_->dialogs)
        if (auto* dialog = static_cast<PresentationDialog*>(d.data())) dialog->closingFromGraph = true;
    --liveWindows;
    // Later, not now: the window may be closing from inside one of its own buttons.
    if (auto* root = core_->rootCanvas.data()) {
        root->hide();
        QObject::connect(root, &QObject::destroyed, [] { windowGone(); });
        root->deleteLater();
    } else {
        windowGone();
    }
    core_->graph.tearDown();
}

ViewGraph& Window::graph() { return core_->graph; }
QWidget* Window::widget() const { return core_->rootCanvas; }

void Window::show() {
    update();
    core_->rootCanvas->show();
}

void Window::activate() {
    show();
    core_->rootCanvas->raise();
    core_->rootCanvas->activateWindow();
}

void Window::setTitle(const std::string& title) {
    core_->options.title = title;
    core_->rootCanvas->setWindowTitle(QString::fromStdString(title));
}

void Window::close() {
    for (auto& [id, d] : core_->dialogs)
        if (auto* dialog = static_cast<PresentationDialog*>(d.data())) {
            dialog->closingFromGraph = true;
            dialog->hide();
        }
    core_->rootCanvas->hide();
}

void Window::setFloating(bool floating) {
    auto* w = core_->rootCanvas.data();
    if (!w || w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == floating) return;
    bool shown = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, floating);  // changing the flags hides the window
    if (shown) w->show();
}

void Window::setCloseButtonHidden(bool hidden) {
    auto* w = core_->rootCanvas.data();
    if (!w) return;
    bool shown = w->isVisible();
    w->setWindowFlag(Qt::CustomizeWindowHint, hidden);
    w->setWindowFlag(Qt::WindowTitleHint, true);
    w->setWindowFlag(Qt::WindowCloseButtonHint, !hidden);
    if (shown) w->show();
}

void Window::endPresentations() {
    std::vector<std::function<void()>> dismissals;
    for (const auto* p : core_->graph.presentations())
        if (p->dismiss) dismissals.push_back(p->dismiss);
    // Innermost first, so that a dialog on a sheet goes before its sheet.
    for (auto it = dismissals.rbegin(); it != dismissals.rend(); ++it) (*it)();
    // A binding need not be state the graph observes: render again in any case.
    if (!dismissals.empty()) core_->graph.setNeedsRender();
    update();
}

bool Window::isVisible() const { return core_->rootCanvas && core_->rootCanvas->isVisible(); }

void Window::setColorScheme(std::optional<ColorScheme> scheme) {
    core_->options.colorScheme = scheme;
    core_->graph.setBaseEnvironment(core_->baseEnvironment());
}

void Window::update() {
    if (core_->graph.needsRender())
        core_->graph.render();  // reconciles through the rendered signal
    else
        core_->reconcile();
}

QImage snapshotOf(QWidget* widget, double scale) {
    QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

QImage renderView(const View& view, double scale, std::optional<ColorScheme> scheme) {
    ViewGraph graph([view] { return view; });
    graph.setMeasurer(std::make_shared<QtTextMeasurer>());
    Environment env;
    env.colorScheme = scheme.value_or(systemColorScheme());
    graph.setBaseEnvironment(env);
    const Node& root = graph.root();
    QSize size = QSizeF(root.frame.width * scale, root.frame.height * scale).toSize().expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    PaintOptions options;
    options.drawScrollContent = true;
    paintTree(p, root, options);
    return image;
}

QImage Window::snapshot(double scale) {
    update();
    core_->snapshotting = true;
    QImage image = snapshotOf(core_->rootCanvas, scale);
    core_->snapshotting = false;
    return image;
}

bool Window::savePNG(const std::string& path, double scale) {
    return snapshot(scale).save(QString::fromStdString(path), "PNG");
}

QWidget* Window::widgetFor(const std::string& identity) const {
    if (QWidget* w = core_->rootCanvas->widgetFor(identity)) return w;
    for (const auto& [id, d] : core_->dialogs)
        if (auto* dialog = static_cast<PresentationDialog*>(d.data()))
            if (QWidget* w = dialog->canvas->widgetFor(identity)) return w;
    return nullptr;
}

std::vector<QWidget*> Window::presentationWidgets() const {
    std::vector<QWidget*> out;
    for (const auto* p : core_->graph.presentations())
        if (auto it = core_->dialogs.find(p->identity); it != core_->dialogs.end() && it->second)
            out.push_back(it->second);
    return out;
}

}  // namespace platform::host
