#pragma once
// Listens on the session bus for the program's request to reload every widget timeline (the signal
// ReloadAllTimelines of com.quorix.vestagon.Widgets on /com/quorix/vestagon/Widgets) and passes it on only
// when it comes from the connection that owns the program's name, com.quorix.vestagon. The same signal from
// any other sender is ignored and logged.
#include <QDBusMessage>
#include <QObject>

#include <functional>

namespace platform::widgets {

class ReloadWatch : public QObject {
    Q_OBJECT
public:
    /// False from connected() when the session bus could not be reached.
    explicit ReloadWatch(std::function<void()> reload);
    bool connected() const { return connected_; }

private Q_SLOTS:
    void received(const QDBusMessage& message);

private:
    std::function<void()> reload_;
    bool connected_ = false;
};

}  // namespace platform::widgets
