#include "platform/system/SignalDesk.h"

#include <QObject>
#include <QThread>
#include <mutex>
#include <utility>

#include "platform/runtime/Runtime.h"

namespace platform {

struct SignalDesk::Handlers {
    struct Entry {
        QString path;
        QString interface;
        QString signal;
        Handler handler;
    };
    std::mutex mutex;  // entries are added on the main actor while the desk's thread reads them
    std::vector<Entry> entries;

    /// The entry for `message`, or -1.
    int find(const QDBusMessage& message) {
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            if (e.signal == message.member() && e.interface == message.interface() && e.path == message.path())
                return static_cast<int>(i);
        }
        return -1;
    }
};

/// Lives on the desk's thread: the bus delivers the desk's signals to it there.
class SignalDeskReceiver : public QObject {
    Q_OBJECT
public:
    explicit SignalDeskReceiver(std::weak_ptr<SignalDesk::Handlers> handlers) : handlers_(std::move(handlers)) {}

public Q_SLOTS:
    void take(const QDBusMessage& message) {
        const Date arrived = Date::now();  // first, before anything that may wait
        auto handlers = handlers_.lock();
        if (!handlers || !hasRuntime()) return;
        const int entry = handlers->find(message);
        if (entry < 0) return;
        runtime().loop().post([weak = handlers_, entry, message, arrived] {
            // Entries are only ever added, so the index still names the same one.
            if (auto live = weak.lock()) {
                SignalDesk::Handler handler;
                {
                    std::lock_guard lock(live->mutex);
                    handler = live->entries[static_cast<std::size_t>(entry)].handler;
                }
                handler(message, arrived);
            }
        });
    }

private:
    std::weak_ptr<SignalDesk::Handlers> handlers_;
};

SignalDesk::SignalDesk(std::string_view name)
    : handlers_(std::make_shared<Handlers>()),
      thread_(std::make_unique<QThread>()),
      receiver_(std::make_unique<SignalDeskReceiver>(handlers_)) {
    thread_->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
                           QStringLiteral("-signals"));
    receiver_->moveToThread(thread_.get());
    thread_->start();
    if (hasRuntime()) ending_ = runtime().whenEnding([this] { stop(); });
}

SignalDesk::~SignalDesk() {
    stop();
    // The thread has ended: the receiver is let go here, and what it posted finds no handlers.
    receiver_.reset();
    handlers_.reset();
}

void SignalDesk::stop() {
    for (auto& s : subscriptions_)
        s.bus->disconnect(s.object.service, s.object.path, s.object.interface, s.signal, receiver_.get(),
                          SLOT(take(QDBusMessage)));
    subscriptions_.clear();
    thread_->quit();
    thread_->wait();
}

bool SignalDesk::subscribe(QDBusConnection& bus, const BusObject& object, const QString& signal, Handler handler) {
    {
        std::lock_guard lock(handlers_->mutex);
        handlers_->entries.push_back({object.path, object.interface, signal, std::move(handler)});
    }
    if (!bus.connect(object.service, object.path, object.interface, signal, receiver_.get(), SLOT(take(QDBusMessage))))
        return false;
    subscriptions_.push_back({&bus, object, signal});
    return true;
}

void SignalDesk::deliver(const QDBusMessage& message) {
    QMetaObject::invokeMethod(
        receiver_.get(), [receiver = receiver_.get(), message] { receiver->take(message); },
        Qt::BlockingQueuedConnection);
}

}  // namespace platform

#include "SignalDesk.moc"
