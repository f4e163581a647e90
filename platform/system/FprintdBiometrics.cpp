#include "platform/system/FprintdBiometrics.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/foundation/Logger.h"
#include "platform/security/Crypto.h"
#include "platform/system/BusConnection.h"

namespace platform {

namespace {

const QString fprintService = QStringLiteral("net.reactivated.Fprint");
const QString managerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString managerInterface = QStringLiteral("net.reactivated.Fprint.Manager");
const QString deviceInterface = QStringLiteral("net.reactivated.Fprint.Device");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString noEnrolledPrints = QStringLiteral("net.reactivated.Fprint.Error.NoEnrolledPrints");

const Logger& log() {
    static const Logger logger("biometrics");
    return logger;
}

/// One connection per system bus address for the process. A bus that can't be reached is tried again only
/// after a pause: views ask whether biometry can be used every time they draw.
QDBusConnection fprintBus(const std::string& address) {
    using Clock = std::chrono::steady_clock;
    static std::mutex lock;
    static std::map<std::string, Clock::time_point> failedAt;

    std::string use = address;
    if (use.empty())
        if (const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) use = env;
    if (use.empty()) use = "unix:path=/run/dbus/system_bus_socket";

    std::lock_guard guard(lock);
    QString name = QStringLiteral("vestagon-biometrics-%1").arg(qHash(QString::fromStdString(use)));
    QDBusConnection bus(name);
    if (bus.isConnected()) return bus;
    auto failed = failedAt.find(use);
    if (failed != failedAt.end() && Clock::now() - failed->second < std::chrono::seconds(60))
        return QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
    bus = openBus(BusKind::system, use, name, "biometrics");
    if (bus.isConnected())
        failedAt.erase(use);
    else
        failedAt[use] = Clock::now();
    return bus;
}

QDBusMessage callNow(QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
                     const QVariantList& arguments, int timeoutMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(fprintService, path, interface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, timeoutMs);
}

bool answered(const QDBusMessage& reply) { return reply.type() == QDBusMessage::ReplyMessage; }

/// Calls a device method that answers nothing; true when it went through.
bool deviceCall(const FprintdBiometricContext::Options& options, const QString& path, const QString& method,
                const QVariantList& arguments = {}) {
    QDBusConnection bus = fprintBus(options.busAddress);
    if (!bus.isConnected()) return false;
    QDBusMessage reply = callNow(bus, path, deviceInterface, method, arguments, options.callTimeoutMs);
    if (answered(reply)) return true;
    log().error("biometrics: {} refused: {}", Public(method.toStdString()), Public(reply.errorName().toStdString()));
    return false;
}

struct Lookup {
    std::optional<FprintdBiometricContext::Reader> reader;
    std::optional<BiometricError> error;
};

}  // namespace

/// Receives the daemon's VerifyStatus signals and hands on the first final one.
class FprintdVerifyListener : public QObject {
    Q_OBJECT
public:
    explicit FprintdVerifyListener(Future<std::string> final) : final_(std::move(final)) {}

public Q_SLOTS:
    void status(const QString& result, bool done) {
        if (done) final_.resolve(result.toStdString());
    }

private:
    Future<std::string> final_;
};

FprintdBiometricContext::FprintdBiometricContext(Options options) : options_(std::move(options)) {}

Data FprintdBiometricContext::enrolmentState(std::string_view readerName, const std::vector<std::string>& fingers) {
    std::vector<std::string> sorted = fingers;
    std::sort(sorted.begin(), sorted.end());
    // NUL separates the parts: neither a reader's name nor a finger's contains one.
    std::string text = "fprintd";
    text.push_back('\0');
    text.append(readerName);
    for (const auto& finger : sorted) {
        text.push_back('\0');
        text.append(finger);
    }
    return crypto::sha256(std::string_view(text));
}

BiometricReply FprintdBiometricContext::replyFor(std::string_view verifyResult) {
    if (verifyResult == "verify-match") return BiometricReply::passed();
    if (verifyResult == "verify-no-match") return BiometricReply::failed(BiometricError::authenticationFailed);
    if (verifyResult == "verify-disconnected") return BiometricReply::failed(BiometricError::biometryNotAvailable);
    if (verifyResult.empty()) return BiometricReply::failed(BiometricError::appCancel);
    return BiometricReply::failed(BiometricError::systemCancel);
}

std::optional<FprintdBiometricContext::Reader> FprintdBiometricContext::readReader(
    const Options& options, std::optional<BiometricError>& error) {
    QDBusConnection bus = fprintBus(options.busAddress);
    error = BiometricError::biometryNotAvailable;
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage device = callNow(bus, managerPath, managerInterface, QStringLiteral("GetDefaultDevice"), {},
                                  options.callTimeoutMs);
    if (!answered(device) || device.arguments().isEmpty()) return std::nullopt;

    Reader reader;
    reader.path = qvariant_cast<QDBusObjectPath>(device.arguments().at(0)).path();
    if (reader.path.isEmpty()) return std::nullopt;
    QDBusMessage name = callNow(bus, reader.path, propertiesInterface, QStringLiteral("Get"),
                                {deviceInterface, QStringLiteral("name")}, options.callTimeoutMs);
    if (answered(name) && !name.arguments().isEmpty())
        reader.name = qvariant_cast<QDBusVariant>(name.arguments().at(0)).variant().toString().toStdString();
    if (reader.name.empty()) reader.name = reader.path.toStdString();

    // An empty user name means the user making the call.
    QDBusMessage fingers = callNow(bus, reader.path, deviceInterface, QStringLiteral("ListEnrolledFingers"),
                                   {QString()}, options.callTimeoutMs);
    if (answered(fingers) && !fingers.arguments().isEmpty()) {
        for (const QString& finger : fingers.arguments().at(0).toStringList())
            reader.fingers.push_back(finger.toStdString());
        std::sort(reader.fingers.begin(), reader.fingers.end());
    }
    if (!reader.fingers.empty())
        error.reset();
    else if (answered(fingers) || fingers.errorName() == noEnrolledPrints)
        error = BiometricError::biometryNotEnrolled;
    return reader;
}

void FprintdBiometricContext::take(const std::optional<Reader>& reader) {
    type_ = reader ? BiometryType::fingerprint : BiometryType::none;
    state_.reset();
    if (reader && !reader->fingers.empty()) state_ = enrolmentState(reader->name, reader->fingers);
}

bool FprintdBiometricContext::canEvaluatePolicy(BiometricPolicy, std::optional<BiometricError>* error) {
    std::optional<BiometricError> why;
    auto reader = readReader(options_, why);
    take(reader);
    if (error) *error = why;
    return !why;
}

Async<BiometricReply> FprintdBiometricContext::evaluatePolicy(BiometricPolicy, std::string) {
    // The daemon has no prompt to show the reason in; the views say what is being checked. Every call to it
    // blocks, so each runs on a worker; each awaited call is named first (temporaries in a co_await
    // expression are not safe with this compiler).
    Options options = options_;
    auto lookUp = [options] {
        Lookup lookup;
        lookup.reader = readReader(options, lookup.error);
        return lookup;
    };
    auto reading = onWorker(lookUp);
    Lookup first = co_await reading;
    take(first.reader);
    if (first.error) co_return BiometricReply::failed(*first.error);
    QString path = first.reader->path;

    auto claiming = onWorker(
        [options, path] { return deviceCall(options, path, QStringLiteral("Claim"), {QString()}); });
    bool claimed = co_await claiming;
    if (!claimed) co_return BiometricReply::failed(BiometricError::systemCancel);

    Future<std::string> final;
    FprintdVerifyListener listener(final);
    QDBusConnection bus = fprintBus(options.busAddress);
    bool listening = bus.connect(fprintService, path, deviceInterface, QStringLiteral("VerifyStatus"), &listener,
                                 SLOT(status(QString, bool)));
    bool started = false;
    if (listening) {
        auto starting = onWorker([options, path] {
            return deviceCall(options, path, QStringLiteral("VerifyStart"), {QStringLiteral("any")});
        });
        started = co_await starting;
    }
    std::string result;
    if (started) {
        // No final answer in time counts as a cancel: nobody can dismiss a prompt the daemon doesn't show.
        TimerId timer = runtime().loop().schedule(ClockKind::uptime,
                                                  clockSeconds(ClockKind::uptime) + options.verifyTimeLimit,
                                                  [final]() mutable { final.resolve(std::string()); });
        result = co_await final;
        runtime().loop().cancel(timer);
        if (result.empty()) log().notice("biometrics: no finger within {} s", Public(options.verifyTimeLimit));
    }
    bus.disconnect(fprintService, path, deviceInterface, QStringLiteral("VerifyStatus"), &listener,
                   SLOT(status(QString, bool)));
    auto releasing = onWorker([options, path, started] {
        if (started) deviceCall(options, path, QStringLiteral("VerifyStop"));
        deviceCall(options, path, QStringLiteral("Release"));
    });
    co_await releasing;
    if (!started) co_return BiometricReply::failed(BiometricError::systemCancel);

    BiometricReply reply = replyFor(result);
    if (reply.success) {
        // The enrolled state right after the check, as the caller compares it with its record.
        auto rereading = onWorker(lookUp);
        Lookup after = co_await rereading;
        take(after.reader);
    }
    co_return reply;
}

}  // namespace platform

#include "FprintdBiometrics.moc"
