// The least a Qt tray program can be: a status icon with a four-item menu and one window, made and kept
// hidden. bench/e2e/run.sh starts it on the same private desktop as the guarded program and prints the
// program's idle and start-up figures as ratios to this one's.
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    QWidget window;
    window.resize(480, 320);
    window.setWindowTitle("Floor");

    QMenu menu;
    for (const char* label : {"Open", "Settings…", "About", "Quit"}) menu.addAction(label);
    QObject::connect(menu.actions().back(), &QAction::triggered, &app, &QApplication::quit);
    QObject::connect(menu.actions().front(), &QAction::triggered, &window, &QWidget::show);

    QPixmap mark(22, 22);
    mark.fill(Qt::darkGray);
    QSystemTrayIcon icon{QIcon(mark)};
    icon.setContextMenu(&menu);
    icon.show();
    return app.exec();
}
