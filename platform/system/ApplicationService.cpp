#include "platform/system/ApplicationService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <map>
#include <set>

#include "platform/foundation/Logger.h"
#include "platform/system/BusConnection.h"

namespace platform {

namespace {

Logger& log() {
    static Logger logger("app");
    return logger;
}

constexpr char applicationInterface[] = "org.freedesktop.Application";

const char* introspection = R"(  <interface name="org.freedesktop.Application">
    <method name="Activate"><arg type="a{sv}" name="platform_data" direction="in"/></method>
    <method name="Open">
      <arg type="as" name="uris" direction="in"/>
      <arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
    <method name="ActivateAction">
      <arg type="s" name="action_name" direction="in"/>
      <arg type="av" name="parameter" direction="in"/>
      <arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
  </interface>
)";

// Calls are taken into a batch that the handlers get at most once per `batchGap`, so that a flood of calls
// costs the main thread (and the unlock signals queued behind it) little more than reading them: each sender
// is taken at most `callsPerSender` times per `senderWindow`, and a batch holds at most `batchLinks`
// distinct links. What is refused is answered (when an answer is asked for) and counted, never handled.
constexpr int callsPerSender = 8;
constexpr std::chrono::seconds senderWindow{10};
constexpr std::size_t senderLimit = 256;  // senders remembered at once
constexpr std::size_t batchLinks = 64;
constexpr std::chrono::milliseconds batchGap{200};

class ApplicationObject final : public QDBusVirtualObject {
public:
    explicit ApplicationObject(ApplicationService::Handlers handlers) : handlers_(std::move(handlers)) {
        batchTimer_.setSingleShot(true);
        QObject::connect(&batchTimer_, &QTimer::timeout, this, [this] { handBatch(); });
    }

    QString introspect(const QString&) const override { return QString::fromUtf8(introspection); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != applicationInterface)
            return false;
        const auto member = message.member();
        auto answer = [&](const QDBusMessage& reply) {
            if (message.isReplyRequired()) connection.send(reply);
        };
        if (member == "Activate" || member == "Open") {
            // The sender's allowance first: a refused call costs no reading of its links.
            if (!takeFrom(message.service().toStdString())) {
                ++refused_;
                answer(message.createErrorReply(QDBusError::LimitsExceeded, "too many calls"));
                scheduleBatch();
                return true;
            }
            const auto args = message.arguments();
            const bool open = member == "Open";
            if (open && (args.isEmpty() || !args[0].canConvert<QStringList>())) {
                answer(message.createErrorReply(QDBusError::InvalidArgs, "no links"));
                return true;
            }
            answer(message.createReply());
            ++calls_;
            if (open)
                for (const auto& uri : args[0].toStringList()) add(uri.toStdString());
            else
                activate_ = true;
            scheduleBatch();
            return true;
        }
        if (member == "ActivateAction") {  // the program has no actions
            answer(message.createErrorReply(QDBusError::NotSupported, "no actions"));
            return true;
        }
        answer(message.createErrorReply(QDBusError::UnknownMethod, member));
        return true;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Sender {
        Clock::time_point since;
        int calls = 0;
    };

    /// Counts a call against its sender's allowance; false when the sender has used it up.
    bool takeFrom(const std::string& sender) {
        const auto now = Clock::now();
        if (senders_.size() >= senderLimit && !senders_.contains(sender))
            std::erase_if(senders_, [&](const auto& entry) { return now - entry.second.since >= senderWindow; });
        if (senders_.size() >= senderLimit && !senders_.contains(sender)) return false;
        Sender& s = senders_[sender];
        if (s.calls == 0 || now - s.since >= senderWindow) s = Sender{now, 0};
        return ++s.calls <= callsPerSender;
    }

    void add(std::string uri) {
        if (queued_.contains(uri)) return;
        if (queued_.size() == batchLinks) {
            ++dropped_;
            return;
        }
        queued_.insert(uri);
        order_.push_back(std::move(uri));
    }

    void scheduleBatch() {
        if (batchTimer_.isActive()) return;
        const auto next = lastBatch_ + batchGap;
        const auto now = Clock::now();
        auto wait = next > now ? std::chrono::duration_cast<std::chrono::milliseconds>(next - now)
                               : std::chrono::milliseconds{0};
        batchTimer_.start(wait);
    }

    void handBatch() {
        lastBatch_ = Clock::now();
        std::vector<std::string> uris = std::exchange(order_, {});
        queued_.clear();
        bool activate = std::exchange(activate_, false);
        int calls = std::exchange(calls_, 0);
        int refused = std::exchange(refused_, 0);
        int dropped = std::exchange(dropped_, 0);
        if (refused > 0 || dropped > 0)
            log().notice("app: {} calls refused, {} links left out of a batch", refused, dropped);
        if (calls == 0) return;
        log().notice("app: {} links handed over in {} calls", static_cast<int>(uris.size()), calls);
        if (activate && handlers_.activate) handlers_.activate();
        if (!uris.empty() && handlers_.open) handlers_.open(uris);
    }

    ApplicationService::Handlers handlers_;
    QTimer batchTimer_;
    Clock::time_point lastBatch_{};
    std::map<std::string, Sender> senders_;
    std::set<std::string> queued_;
    std::vector<std::string> order_;
    bool activate_ = false;
    int calls_ = 0;
    int refused_ = 0;
    int dropped_ = 0;
};

}  // namespace

struct ApplicationService::Impl {
    std::string id;
    QDBusConnection bus{QString()};
    std::unique_ptr<ApplicationObject> object;
    bool registered = false;
};

ApplicationService::ApplicationService(std::string applicationID, Handlers handlers) : impl_(std::make_unique<Impl>()) {
    impl_->id = std::move(applicationID);
    impl_->object = std::make_unique<ApplicationObject>(std::move(handlers));
}

ApplicationService::~ApplicationService() {
    if (impl_->bus.isConnected()) {
        if (impl_->registered) impl_->bus.unregisterService(QString::fromStdString(impl_->id));
        impl_->bus.unregisterObject(QString::fromStdString(objectPath(impl_->id)));
    }
}

std::string ApplicationService::objectPath(const std::string& applicationID) {
    std::string path = "/" + applicationID;
    for (auto& c : path)
        if (c == '.') c = '/';
    return path;
}

ApplicationService::Claim ApplicationService::claim() {
    impl_->bus = openBus(BusKind::session, {}, uniqueConnectionName("application", this), "app");
    if (!impl_->bus.isConnected()) return Claim::noBus;
    if (!impl_->bus.registerVirtualObject(QString::fromStdString(objectPath(impl_->id)), impl_->object.get())) {
        log().error("app: the application object could not be registered");
        return Claim::noBus;
    }
    auto* bus = impl_->bus.interface();
    auto reply = bus->registerService(QString::fromStdString(impl_->id), QDBusConnectionInterface::DontQueueService,
                                      QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        impl_->registered = true;
        return Claim::owned;
    }
    return Claim::taken;
}

bool ApplicationService::emitSignal(const std::string& path, const std::string& interface,
                                    const std::string& member) const {
    if (!impl_->registered || !impl_->bus.isConnected()) return false;
    return impl_->bus.send(QDBusMessage::createSignal(QString::fromStdString(path), QString::fromStdString(interface),
                                                      QString::fromStdString(member)));
}

bool ApplicationService::handOver(const std::string& applicationID, const std::vector<std::string>& uris) {
    static int connections = 0;
    auto bus = openBus(BusKind::session, {}, uniqueConnectionName("application-hand-over", &++connections), "app");
    if (!bus.isConnected()) return false;
    auto call = QDBusMessage::createMethodCall(QString::fromStdString(applicationID),
                                               QString::fromStdString(objectPath(applicationID)), applicationInterface,
                                               uris.empty() ? "Activate" : "Open");
    QVariantMap platformData;
    if (uris.empty()) {
        call << platformData;
    } else {
        QStringList list;
        for (const auto& uri : uris) list << QString::fromStdString(uri);
        call << list << platformData;
    }
    auto reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace platform
