#include "platform/system/SignalDesk.h"

#include <QObject>
#include <QThread>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/runtime/Runtime.h"

namespace platform {

struct SignalDesk::Handlers {
    struct Entry {
        QString path;
        QString interface;
        QString signal;
        Handler handler;
        bool folds = false;
    };
    /// A signal posted to the main actor and not taken yet.
    struct Queued {
        std::uint64_t id;
        int entry;
        QVariantList arguments;
    };
    std::mutex mutex;  // entries are added on the main actor while the desk's thread reads them
    std::vector<Entry> entries;
    std::deque<Queued> queued;
    std::uint64_t nextId = 0;
    bool overtaken = false;  // main actor: the signal whose handler runs now was undone by a later one queued

    /// Under mutex: queues `message` of `entry` and answers its id, or none when it folds: the two signals
    /// queued last are this entry's, the earlier with the same arguments, so that the later one and this undo
    /// each other (a sleep, its wake, a sleep: the first sleep stands alone).
    std::optional<std::uint64_t> queue(int entry, const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        const auto n = queued.size();
        if (entries[static_cast<std::size_t>(entry)].folds && n >= 2 && queued[n - 2].entry == entry &&
            queued[n - 1].entry == entry && queued[n - 2].arguments == arguments &&
            queued[n - 1].arguments != arguments) {
            queued.pop_back();
            return std::nullopt;
        }
        queued.push_back({nextId, entry, arguments});
        return nextId++;
    }
    /// Under mutex: true when the signal `id` is still to be taken, no longer queued once this returns. The
    /// signals run in the order they were queued, so one folded away is the only kind not at the front.
    bool take(std::uint64_t id) {
        if (queued.empty() || queued.front().id != id) return false;
        queued.pop_front();
        return true;
    }
    /// Under mutex: a signal of `entry` queued now has other arguments than `arguments`.
    bool undoneLater(int entry, const QVariantList& arguments) const {
        for (const auto& q : queued)
            if (q.entry == entry && q.arguments != arguments) return true;
        return false;
    }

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
        std::optional<std::uint64_t> id;
        {
            std::lock_guard lock(handlers->mutex);
            id = handlers->queue(entry, message);
        }
        if (!id) return;
        runtime().loop().post([weak = handlers_, entry, id = *id, message, arrived] {
            // Entries are only ever added, so the index still names the same one.
            if (auto live = weak.lock()) {
                SignalDesk::Handler handler;
                bool overtaken = false;
                {
                    std::lock_guard lock(live->mutex);
                    if (!live->take(id)) return;
                    handler = live->entries[static_cast<std::size_t>(entry)].handler;
                    overtaken = live->entries[static_cast<std::size_t>(entry)].folds &&
                                live->undoneLater(entry, message.arguments());
                }
                const bool outer = std::exchange(live->overtaken, overtaken);
                handler(message, arrived);
                live->overtaken = outer;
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

bool SignalDesk::subscribe(QDBusConnection& bus, const BusObject& object, const QString& signal, Handler handler,
                           Fold fold) {
    {
        std::lock_guard lock(handlers_->mutex);
        handlers_->entries.push_back({object.path, object.interface, signal, std::move(handler), fold == Fold::back});
    }
    if (!bus.connect(object.service, object.path, object.interface, signal, receiver_.get(), SLOT(take(QDBusMessage))))
        return false;
    subscriptions_.push_back({&bus, object, signal});
    return true;
}

bool SignalDesk::overtaken() const { return handlers_->overtaken; }

void SignalDesk::deliver(const QDBusMessage& message) {
    QMetaObject::invokeMethod(
        receiver_.get(), [receiver = receiver_.get(), message] { receiver->take(message); },
        Qt::BlockingQueuedConnection);
}

}  // namespace platform

#include "SignalDesk.moc"
