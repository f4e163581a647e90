#pragma once
// Where a backend's bus signals are taken as they arrive: a thread of the desk's own, so that the time a signal
// reached the program is read when it came, not when the main actor, perhaps busy for seconds with a large
// file, gets round to it. An unlock's time is that time.
//
//   SignalDesk desk("login");
//   desk.subscribe(*bus, {login1, sessionPath, sessionInterface}, "Unlock",
//                  [this](const QDBusMessage& message, Date arrived) { onUnlock(message, arrived); });
//
// The bus delivers a signal on the thread of the object it was connected to; the desk's receiver lives on the
// desk's thread, reads the clock there and posts the signal with that time to the main actor's loop, in the
// order the bus delivered them. Handlers run on the main actor only, never after the desk has gone. The
// desk is made, subscribed and let go on the main actor.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/runtime/NoticeCenter.h"
#include "platform/system/BusConnection.h"

class QThread;

namespace platform {

class SignalDeskReceiver;

class SignalDesk {
public:
    using Handler = std::function<void(const QDBusMessage& message, Date arrived)>;

    /// Starts the desk's thread, named after `name`.
    explicit SignalDesk(std::string_view name);
    /// Ends the subscriptions and the thread; what is posted and not yet run is dropped. The runtime's end
    /// does the same, so that nothing reaches its loop once it has gone.
    ~SignalDesk();
    SignalDesk(const SignalDesk&) = delete;
    SignalDesk& operator=(const SignalDesk&) = delete;

    /// Whether a signal that undoes the one queued before it is dropped with it.
    enum class Fold {
        none,
        /// A signal with the arguments of the one before the last still queued, when the desk queued nothing else
        /// in between, takes the last one back and is dropped too: a storm of sleeps and wakes (X, Y, X, Y, ...)
        /// keeps at most two queued, and ends on the last one told. Nothing folds across another signal.
        back,
    };

    /// Subscribes to `signal` of `object` on `bus`, which must outlive the desk; each one runs `handler` on the
    /// main actor with the time it reached the desk. False when the bus refused the match (the handler stays,
    /// and nothing from that bus reaches it).
    bool subscribe(QDBusConnection& bus, const BusObject& object, const QString& signal, Handler handler,
                   Fold fold = Fold::none);

    /// While a handler runs (main actor): a later signal of the same kind with other arguments has reached the
    /// desk already, as a wake queued behind the sleep being handled: what this one told is over.
    bool overtaken() const;

    /// Hands `message` to the desk's thread as the bus would, and returns once the desk has taken it (tests).
    void deliver(const QDBusMessage& message);

    /// The handlers, shared with what the desk has posted and the main actor has not run yet.
    struct Handlers;

private:
    void stop();

    struct Subscription {
        QDBusConnection* bus;
        BusObject object;
        QString signal;
    };

    std::shared_ptr<Handlers> handlers_;
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<SignalDeskReceiver> receiver_;
    std::vector<Subscription> subscriptions_;
    ObserverToken ending_;
};

}  // namespace platform
