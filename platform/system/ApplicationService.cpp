#include "platform/system/ApplicationService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Logger.h"
#include "platform/system/BusConnection.h"
#include "platform/system/FairCallQueue.h"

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

/// The reply to a call that asked for one, from what became of its own links: an error whenever any was left out.
QDBusMessage replyTo(const QDBusMessage& call, const FairCallQueue::Outcome& outcome) {
    if (outcome.leftOut == 0) return call.createReply();
    return call.createErrorReply(QDBusError::LimitsExceeded,
                                 QStringLiteral("%1 of %2 left out: too many links are waiting; call again later")
                                     .arg(outcome.leftOut)
                                     .arg(outcome.leftOut + outcome.handed));
}

class ApplicationObject final : public QDBusVirtualObject {
public:
    explicit ApplicationObject(ApplicationService::Handlers handlers)
        : queue_([handlers = std::move(handlers)](bool activate, const std::vector<std::string>& uris) {
              if (activate && handlers.activate) handlers.activate();
              if (uris.empty()) return std::size_t{0};
              return handlers.open ? handlers.open(uris) : 0;
          }) {}

    QString introspect(const QString&) const override { return QString::fromUtf8(introspection); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != applicationInterface)
            return false;
        const auto member = message.member();
        auto answer = [&](const QDBusMessage& reply) {
            if (message.isReplyRequired()) connection.send(reply);
        };
        if (member == "Activate" || member == "Open") {
            const bool open = member == "Open";
            const auto sender = message.service().toStdString();
            const auto args = message.arguments();
            if (open && (args.isEmpty() || !args[0].canConvert<QStringList>())) {
                answer(message.createErrorReply(QDBusError::InvalidArgs, "no links"));
                return true;
            }
            FairCallQueue::Answer settled = nullptr;
            if (message.isReplyRequired())
                settled = [message, connection](const FairCallQueue::Outcome& outcome) {
                    connection.send(replyTo(message, outcome));
                };
            if (open) {
                // Only the links the caller has room for are copied; the rest are counted as left out.
                const auto list = args[0].toStringList();
                const auto room = static_cast<qsizetype>(std::min<std::size_t>(queue_.roomFor(sender), list.size()));
                std::vector<std::string> uris;
                for (qsizetype i = 0; i < room; ++i) uris.push_back(list[i].toStdString());
                queue_.open(sender, uris, std::move(settled), static_cast<std::size_t>(list.size() - room));
            } else {
                queue_.activate(sender, std::move(settled));
            }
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
    FairCallQueue queue_;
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

ApplicationService::HandOver ApplicationService::handOver(const std::string& applicationID,
                                                          const std::vector<std::string>& uris, Patience patience) {
    static int connections = 0;
    auto bus = openBus(BusKind::session, {}, uniqueConnectionName("application-hand-over", &++connections), "app");
    if (!bus.isConnected()) return HandOver::unanswered;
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
    // A flooded copy refuses what it has no room for and says to call again: the owner's link must not be
    // lost to the flood, so it is sent again, whole, with a growing pause, until the patience is spent.
    const auto giveUp = std::chrono::steady_clock::now() + patience.bound;
    auto pause = patience.firstPause;
    for (int refusals = 0;; ++refusals) {
        const auto reply = bus.call(call, QDBus::Block, 25000);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            if (refusals > 0) log().notice("app: handed over after {} refusals", refusals);
            return HandOver::handed;
        }
        if (reply.errorName() != QDBusError::errorString(QDBusError::LimitsExceeded)) return HandOver::unanswered;
        const auto left = giveUp - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            log().error("app: the running copy was still too busy after {} calls; nothing was handed over",
                        refusals + 1);
            return HandOver::refused;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, left));
        pause = std::min(pause * 2, std::chrono::milliseconds(1000));
    }
}

const char* ApplicationService::said(HandOver outcome) {
    switch (outcome) {
        case HandOver::handed: return "handed over";
        case HandOver::refused: return "it stayed too busy to take them";
        case HandOver::unanswered: break;
    }
    return "it did not answer";
}

}  // namespace platform
