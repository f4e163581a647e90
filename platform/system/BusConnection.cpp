#include "platform/system/BusConnection.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"
#include "platform/system/EventQueue.h"

namespace platform {

std::string busAddress(BusKind kind) {
    const char* env = std::getenv(kind == BusKind::session ? "DBUS_SESSION_BUS_ADDRESS" : "DBUS_SYSTEM_BUS_ADDRESS");
    if (env && *env) return env;
    if (kind == BusKind::system) return "unix:path=/run/dbus/system_bus_socket";
    // The user's bus of the service manager, where D-Bus libraries look when the variable is unset.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return {};
    std::string socket = std::string(runtime) + "/bus";
    struct stat st {};
    if (::stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
    // Characters outside the address syntax's plain set are written as %XX.
    std::string escaped;
    for (unsigned char c : socket) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::string_view("-_/.\\*").find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            escaped += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789abcdef";
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 15];
        }
    }
    return "unix:path=" + escaped;
}

namespace {

const Logger& log() {
    static const Logger logger("session");
    return logger;
}

std::string noBus(BusKind kind) { return kind == BusKind::system ? "no system bus" : "no session bus"; }

std::string busName(BusKind kind) { return kind == BusKind::system ? "the system bus" : "the session bus"; }

// A bus that did not answer is believed mute for this long: the backends that open it meanwhile fail at once
// rather than wait for it each in turn.
constexpr auto muteMemory = std::chrono::seconds(60);

// The addresses whose bus did not answer, and until when that is believed; any thread.
struct MuteBuses {
    std::mutex mutex;
    std::map<std::string, std::chrono::steady_clock::time_point> until;

    bool holds(const std::string& address) {
        std::lock_guard lock(mutex);
        auto it = until.find(address);
        if (it == until.end()) return false;
        if (std::chrono::steady_clock::now() < it->second) return true;
        until.erase(it);
        return false;
    }
    void add(const std::string& address) {
        std::lock_guard lock(mutex);
        until[address] = std::chrono::steady_clock::now() + muteMemory;
    }
};

MuteBuses& muteBuses() {
    static auto* buses = new MuteBuses();  // read by threads that may outlive any static's destruction
    return *buses;
}

struct Answer {
    enum Kind { answered, absent, mute, refused } kind = absent;
    QString detail;  // what the connection said, for the log
};

/// Says Hello to the bus at `address` on a bare connection (a peer connection in Qt's terms, on which Qt itself
/// neither says nor waits for anything) and waits `timeoutMs` at most for the answer.
Answer askBus(const std::string& address, int timeoutMs) {
    static std::atomic<unsigned> asked{0};
    const QString name = QStringLiteral("vestagon-bus-check-%1").arg(++asked);
    Answer answer;
    {
        QDBusConnection peer = QDBusConnection::connectToPeer(QString::fromStdString(address), name);
        if (!peer.isConnected()) {
            answer.detail = peer.lastError().message();
        } else {
            const QDBusMessage reply = peer.call(
                QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                               QStringLiteral("/org/freedesktop/DBus"),
                                               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("Hello")),
                QDBus::Block, timeoutMs);
            const QDBusError error(reply);
            answer.detail = error.message();
            if (reply.type() == QDBusMessage::ReplyMessage)
                answer.kind = Answer::answered;
            else if (!peer.isConnected() || error.type() == QDBusError::Disconnected)
                answer.kind = Answer::absent;  // it took the connection and closed it
            else if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout ||
                     error.type() == QDBusError::TimedOut)
                answer.kind = Answer::mute;
            else
                answer.kind = Answer::refused;
        }
    }
    QDBusConnection::disconnectFromPeer(name);
    return answer;
}

// The queue the main actor's bus openings run on, one at a time: the second backend to open a bus that does not
// answer finds it known mute instead of waiting again. One per runtime, closed as the runtime ends (after the
// opening under way, which reports to its loop). Main actor.
struct Openings {
    std::unique_ptr<SerialEventQueue> queue;
    ObserverToken ending;
};

SerialEventQueue& openingQueue() {
    static auto* openings = new Openings();  // lives for the process, like the connections it opens
    if (!openings->queue) {
        openings->queue = std::make_unique<SerialEventQueue>("vestagon.bus-openings");
        openings->ending = runtime().whenEnding([] {
            openings->queue->close();
            openings->queue.reset();
        });
    }
    return *openings->queue;
}

/// Receives the local Disconnected signal libdbus gives a connection that has ended.
class BusLossWatch final : public QObject {
    Q_OBJECT
public:
    explicit BusLossWatch(std::function<void()> lost) : lost_(std::move(lost)) {}

public Q_SLOTS:
    void disconnected() {
        if (auto lost = std::exchange(lost_, nullptr)) lost();
    }

private:
    std::function<void()> lost_;
};

}  // namespace

BusOpening tryOpenBus(BusKind kind, const std::string& address, const QString& name, std::string_view who,
                      int timeoutMs) {
    BusOpening opening;
    const std::string use = address.empty() ? busAddress(kind) : address;
    if (use.empty()) {
        log().error("{}: no session bus", Public(who));
        opening.problem = noBus(kind);
        return opening;
    }
    if (muteBuses().holds(use)) {
        log().notice("{}: {} did not answer a moment ago; not asked again yet", Public(who), Public(busName(kind)));
        opening.problem = busName(kind) + " did not answer";
        return opening;
    }
    const Answer answer = askBus(use, timeoutMs);
    switch (answer.kind) {
        case Answer::answered: break;
        case Answer::absent:
            log().error("{}: the bus can't be reached: {}", Public(who), Public(answer.detail.toStdString()));
            opening.problem = noBus(kind);
            return opening;
        case Answer::mute:
            muteBuses().add(use);
            log().error("{}: {} did not answer within {} ms", Public(who), Public(busName(kind)), timeoutMs);
            opening.problem = busName(kind) + " did not answer";
            return opening;
        case Answer::refused:
            log().error("{}: {} refused the connection: {}", Public(who), Public(busName(kind)),
                        Public(answer.detail.toStdString()));
            opening.problem = busName(kind) + " refused the connection";
            return opening;
    }
    // It has just answered: Qt's own Hello is answered as quickly.
    opening.connection = QDBusConnection::connectToBus(QString::fromStdString(use), name);
    if (!opening.connection.isConnected()) {
        log().error("{}: the bus can't be reached: {}", Public(who),
                    Public(opening.connection.lastError().message().toStdString()));
        opening.problem = noBus(kind);
    }
    return opening;
}

QDBusConnection openBus(BusKind kind, const std::string& address, const QString& name, std::string_view who) {
    return tryOpenBus(kind, address, name, who).connection;
}

std::string busNameOwner(const QDBusConnection& bus, const QString& name, int timeoutMs) {
    if (!bus.isConnected()) return {};
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    call << name;
    QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().toString().toStdString();
}

QString uniqueConnectionName(std::string_view prefix, const void* owner) {
    // The count keeps the names of an object and of one made later at its address apart: an opening of the
    // first may still be under way.
    static std::atomic<unsigned> made{0};
    return QStringLiteral("%1-%2-%3")
        .arg(QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size())))
        .arg(reinterpret_cast<quintptr>(owner))
        .arg(++made);
}

/// A background opening: filled on the queue, handed over on the main actor.
struct BusClient::Opening {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<BusOpening> result;  // under mutex: set once the opening and `there` are over
    std::function<void(bool)> ready;   // main actor, like the rest
    bool handed = false;
    bool clientGone = false;
};

BusClient::BusClient(BusKind kind, std::string_view prefix, const void* owner)
    : kind_(kind), name_(uniqueConnectionName(prefix, owner)), bus_(QString()) {}

BusClient::~BusClient() {
    if (opening_) opening_->clientGone = true;
    lossWatch_.reset();
    // A connection that failed or ended is still known to Qt by its name until it is let go.
    if (!bus_.name().isEmpty()) QDBusConnection::disconnectFromBus(name_);
}

bool BusClient::open(const std::string& address, std::string_view who) {
    took(tryOpenBus(kind_, address, name_, who));
    return bus_.isConnected();
}

void BusClient::openInBackground(const std::string& address, std::string_view who,
                                 std::function<void(QDBusConnection&)> there, std::function<void(bool)> ready) {
    if (!hasRuntime()) {
        // No loop to answer on (a tool, a test without one): opened here, as open() does.
        const bool connected = open(address, who);
        if (connected && there) there(bus_);
        if (ready) ready(connected);
        return;
    }
    auto opening = std::make_shared<Opening>();
    opening->ready = std::move(ready);
    opening_ = opening;
    openingQueue().async(
        [this, opening, kind = kind_, name = name_, address, who = std::string(who), there = std::move(there)] {
            BusOpening result = tryOpenBus(kind, address, name, who);
            if (there && result.connection.isConnected()) there(result.connection);
            {
                std::lock_guard lock(opening->mutex);
                opening->result = std::move(result);
            }
            opening->done.notify_all();
            runtime().loop().post([this, opening, name] {
                if (opening->clientGone) {
                    // Its client went while it opened: nobody else knows the name.
                    QDBusConnection::disconnectFromBus(name);
                    return;
                }
                if (!opening->handed) deliver();
            });
        });
}

bool BusClient::finishOpening(std::chrono::milliseconds within) {
    if (!opening_) return true;
    {
        std::unique_lock lock(opening_->mutex);
        if (!opening_->done.wait_for(lock, within, [this] { return opening_->result.has_value(); })) return false;
    }
    deliver();
    return true;
}

void BusClient::deliver() {
    auto opening = std::exchange(opening_, nullptr);
    opening->handed = true;
    BusOpening result;
    {
        std::lock_guard lock(opening->mutex);
        result = std::move(*opening->result);
    }
    const bool connected = result.connection.isConnected();
    took(std::move(result));
    if (opening->ready) opening->ready(connected);
}

void BusClient::took(BusOpening opening) {
    bus_ = std::move(opening.connection);
    problem_ = std::move(opening.problem);
}

void BusClient::whenLost(std::function<void()> lost) {
    auto watch = std::make_unique<BusLossWatch>(std::move(lost));
    bus_.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                 QStringLiteral("Disconnected"), watch.get(), SLOT(disconnected()));
    // It may have ended before the watch was in place.
    if (!bus_.isConnected()) QMetaObject::invokeMethod(watch.get(), &BusLossWatch::disconnected, Qt::QueuedConnection);
    lossWatch_ = std::move(watch);
}

bool haveApplication() { return QCoreApplication::instance() != nullptr; }

}  // namespace platform

#include "BusConnection.moc"
