#include "platform/host/ApplicationActivity.h"

#include <QGuiApplication>

#include "platform/runtime/Runtime.h"
#include "platform/system/SessionNotices.h"

namespace platform::host {

ApplicationActivity::ApplicationActivity() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    connection_ = QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) runtime().notices().post(application_notice::didBecomeActive);
    });
}

ApplicationActivity::~ApplicationActivity() { QObject::disconnect(connection_); }

}  // namespace platform::host
