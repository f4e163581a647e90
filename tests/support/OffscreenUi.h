#pragma once
// The program's Qt host for ui tests: a QApplication on the offscreen platform with a LiveRuntime on its
// event loop and the brand typeface registered, made once per test program. Header only: ui test programs
// link platform_host, the other test programs need no Qt Widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QWidget>

#include <cstdlib>

#include "platform/host/BrandFonts.h"
#include "platform/runtime/Runtime.h"

namespace testsupport {

inline void ensureOffscreenUi() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "vestagon-ui-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QCoreApplication::instance() ? nullptr : new QApplication(argc, argv);
    static platform::LiveRuntime* runtime = platform::hasRuntime() ? nullptr : new platform::LiveRuntime();
    static int faces = platform::host::registerBrandFonts();
    (void)app;
    (void)runtime;
    (void)faces;
}

/// Runs what the event loop has to do now (posted work, renders, widget events); waits for nothing.
inline void drainEvents() {
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

/// Sends `text` to `target` one key press and release per character, as typing does.
inline void typeKeys(QWidget* target, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

/// The areas Qt is asked to paint on a widget, for as long as it lives.
class PaintedAreas : public QObject {
public:
    explicit PaintedAreas(QWidget* w) : QObject(w) { w->installEventFilter(this); }
    QRegion painted;
    int events = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(e)->region();
            ++events;
        }
        return false;
    }
};

class OffscreenUiTest : public ::testing::Test {
protected:
    void SetUp() override { ensureOffscreenUi(); }
};

}  // namespace testsupport
