#pragma once
// The program becoming the active one: each time Qt's application state turns active (a window of ours
// gains the focus), application_notice::didBecomeActive is posted on the runtime's notice centre, where
// the store re-queues its hand-offs and checks the camera again.
//
//   platform::host::ApplicationActivity activity;   // after the QGuiApplication and the runtime
//
// Needs a QGuiApplication; runs on the main actor. Posting stops when the object goes.
#include <QMetaObject>

namespace platform::host {

class ApplicationActivity {
public:
    ApplicationActivity();
    ~ApplicationActivity();
    ApplicationActivity(const ApplicationActivity&) = delete;
    ApplicationActivity& operator=(const ApplicationActivity&) = delete;

private:
    QMetaObject::Connection connection_;
};

}  // namespace platform::host
