// The computer's name from hostname1, followed through its change signal, with the host name behind it.
#include "platform/system/ComputerName.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>
#include <climits>

#include "platform/foundation/Logger.h"
#include "platform/system/BusConnection.h"

namespace platform {

namespace {

const QString hostnameService = QStringLiteral("org.freedesktop.hostname1");
const QString hostnamePath = QStringLiteral("/org/freedesktop/hostname1");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

const Logger& log() {
    static const Logger logger("session");
    return logger;
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

/// Receives hostname1's PropertiesChanged (Qt needs a slot for a D-Bus signal).
class HostnameReceiver : public QObject {
    Q_OBJECT
public:
    std::function<void(const QString&, const QVariantMap&, const QStringList&)> onChange;

public Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated) {
        if (onChange) onChange(interface, changed, invalidated);
    }
};

struct HostnameSource::Impl {
    QDBusConnection bus{QString()};
    HostnameReceiver receiver;
    std::optional<std::string> pretty;
    bool listening = false;

    void read() {
        QDBusMessage call = QDBusMessage::createMethodCall(hostnameService, hostnamePath, propertiesInterface,
                                                           QStringLiteral("Get"));
        call << hostnameService << QStringLiteral("PrettyHostname");
        QDBusMessage answer = bus.call(call, QDBus::Block, 1000);
        if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
            log().notice("computer name: hostname1 gave no pretty name, using the host name");
            pretty.reset();
            return;
        }
        QVariant value = answer.arguments().first().value<QDBusVariant>().variant();
        pretty = value.toString().toStdString();
    }
};

HostnameSource::HostnameSource(const std::string& busAddress) : impl_(std::make_unique<Impl>()) {
    impl_->bus = openBus(BusKind::system, busAddress, uniqueConnectionName("vestagon-hostname", this), "computer name");
    if (!impl_->bus.isConnected()) return;
    Impl* impl = impl_.get();
    impl->receiver.onChange = [impl](const QString& interface, const QVariantMap& changed,
                                     const QStringList& invalidated) {
        if (interface != hostnameService) return;
        if (auto it = changed.find(QStringLiteral("PrettyHostname")); it != changed.end())
            impl->pretty = it->toString().toStdString();
        else if (invalidated.contains(QStringLiteral("PrettyHostname")))
            impl->read();
    };
    impl->listening = impl->bus.connect(hostnameService, hostnamePath, propertiesInterface,
                                        QStringLiteral("PropertiesChanged"), &impl->receiver,
                                        SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    impl->read();
}

HostnameSource::~HostnameSource() {
    if (impl_->listening)
        impl_->bus.disconnect(hostnameService, hostnamePath, propertiesInterface, QStringLiteral("PropertiesChanged"),
                              &impl_->receiver, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    if (impl_->bus.isConnected()) QDBusConnection::disconnectFromBus(impl_->bus.name());
}

std::optional<std::string> HostnameSource::prettyName() const { return impl_->pretty; }

std::optional<std::string> HostnameSource::computerName() const {
    if (impl_->pretty && !blank(*impl_->pretty)) return impl_->pretty;
    return hostName();
}

std::optional<std::string> hostName() {
    char buffer[HOST_NAME_MAX + 1] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) return std::nullopt;
    std::string name(buffer);
    if (blank(name)) return std::nullopt;
    return name;
}

std::optional<std::string> systemComputerName() {
    using Installed = Installable<ComputerNameSource, HostnameSource>;
    if (const ComputerNameSource* source = Installed::installed(); source && *source) return (*source)();
    static HostnameSource live;
    return live.computerName();
}

}  // namespace platform

#include "ComputerName.moc"
