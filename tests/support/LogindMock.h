#pragma once
// What a test asks of python3-dbusmock's logind template over its own named connection: the inhibitor
// list, and the manager's PrepareForSleep / PrepareForShutdown signals. Header only: the test programs that
// use it link QtDBus (the support library does not).
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <string>
#include <vector>

namespace testsupport {

class LogindMock {
public:
    struct Inhibitor {
        std::string what, who, why, mode;
    };

    /// Over the bus at `address`; the connection is named `name` and let go with the object.
    explicit LogindMock(const std::string& address, const char* name = "logind-mock")
        : name_(QString::fromUtf8(name)),
          connection_(QDBusConnection::connectToBus(QString::fromStdString(address), name_)) {}
    ~LogindMock() { QDBusConnection::disconnectFromBus(name_); }
    LogindMock(const LogindMock&) = delete;
    LogindMock& operator=(const LogindMock&) = delete;

    std::vector<Inhibitor> inhibitors() {
        QDBusMessage call = managerCall(QStringLiteral("org.freedesktop.login1.Manager"),
                                        QStringLiteral("ListInhibitors"));
        QDBusMessage reply = connection_.call(call, QDBus::Block, 3000);
        std::vector<Inhibitor> out;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return out;
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString what, who, why, mode;
            uint uid = 0, pid = 0;
            list.beginStructure();
            list >> what >> who >> why >> mode >> uid >> pid;
            list.endStructure();
            out.push_back({what.toStdString(), who.toStdString(), why.toStdString(), mode.toStdString()});
        }
        list.endArray();
        return out;
    }

    /// Emits the manager's `signal` ("PrepareForSleep", "PrepareForShutdown") with `start`. Empty when it
    /// went out, else what went wrong.
    std::string emitSignal(const char* signal, bool start) {
        return call(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.DBus.Mock"),
                    QStringLiteral("EmitSignal"),
                    {QStringLiteral("org.freedesktop.login1.Manager"), QString::fromUtf8(signal), QStringLiteral("b"),
                     QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(start))})});
    }

    /// Calls `method` of `interface` on the template's object at `path` (the Mock interface's AddSession, a
    /// session's Lock, ...). Empty when it answered, else what went wrong.
    std::string call(const QString& path, const QString& interface, const QString& method,
                     const QVariantList& args = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), path, interface,
                                                           method);
        call.setArguments(args);
        QDBusMessage reply = connection_.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage) return {};
        return method.toStdString() + " failed: " + reply.errorMessage().toStdString();
    }

private:
    static QDBusMessage managerCall(const QString& interface, const QString& method) {
        return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                              QStringLiteral("/org/freedesktop/login1"), interface, method);
    }

    QString name_;
    QDBusConnection connection_;
};

}  // namespace testsupport
