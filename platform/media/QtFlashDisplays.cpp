// The live FlashDisplays: Qt screens and a white raster window.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>

#include <cctype>

#include "platform/media/FlashDisplays.h"

namespace platform {

namespace {

class WhiteWindow final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), Qt::white);
    }
};

class QtFlashWindow final : public FlashWindow {
public:
    explicit QtFlashWindow(QScreen* screen) {
        window_.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint);
        window_.setScreen(screen);
        window_.setGeometry(screen->geometry());
        window_.show();
        window_.raise();
    }
    ~QtFlashWindow() override { window_.hide(); }
    void orderOut() override { window_.hide(); }

private:
    WhiteWindow window_;
};

class QtFlashDisplays final : public FlashDisplays {
public:
    std::vector<DisplayInfo> screens() override {
        std::vector<DisplayInfo> out;
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return out;
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (QScreen* screen : QGuiApplication::screens()) {
            DisplayInfo info;
            info.name = screen->name().toStdString();
            info.builtIn = isBuiltInPanelName(info.name);
            info.main = screen == primary;
            out.push_back(std::move(info));
        }
        return out;
    }

    std::unique_ptr<FlashWindow> showWhite(std::size_t index) override {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
        const auto list = QGuiApplication::screens();
        if (index >= static_cast<std::size_t>(list.size())) return nullptr;
        return std::make_unique<QtFlashWindow>(list[static_cast<qsizetype>(index)]);
    }
};

}  // namespace

bool isBuiltInPanelName(const std::string& name) {
    std::string lower;
    for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return lower.rfind("edp", 0) == 0 || lower.rfind("lvds", 0) == 0 || lower.rfind("dsi", 0) == 0;
}

FlashDisplays& liveFlashDisplays() {
    static QtFlashDisplays displays;
    return displays;
}

}  // namespace platform
