// Application launches from the service manager's UnitNew (a dbusmock object on a private session bus) and
// activations from X11's active window under Xvfb.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include "platform/runtime/NoticeCenter.h"
#include "platform/system/AppActivity.h"
#include "platform/system/SystemdAppLaunches.h"
#include "platform/system/X11ActiveWindow.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/PrivateBus.h"

namespace platform {
namespace {

class AppActivityTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus = new testsupport::PrivateBus(testsupport::PrivateBus::Kind::session);
        manager = bus->startService({"/usr/bin/python3", "-m", "dbusmock", "org.freedesktop.systemd1",
                                     "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager"});
        ASSERT_TRUE(bus->waitForName("org.freedesktop.systemd1"));
        testsupport::ensureLiveRuntime();
    }
    static void TearDownTestSuite() {
        delete bus;
        bus = nullptr;
    }
    static inline testsupport::PrivateBus* bus = nullptr;
    static inline pid_t manager = -1;

    NoticeCenter workspace;
    std::vector<std::string> launches;
    std::vector<std::string> activations;
    ObserverToken launchToken = workspace.addObserver(app_notice::didLaunchApplication, [this](const Notice& n) {
        launches.push_back(*n.get<std::string>(app_notice::applicationKey));
    });
    ObserverToken activeToken = workspace.addObserver(app_notice::didActivateApplication, [this](const Notice& n) {
        activations.push_back(*n.get<std::string>(app_notice::applicationKey));
    });

    static void emitUnitNew(const std::string& unit) {
        auto session = QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "emitter");
        auto call = QDBusMessage::createMethodCall("org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                                                   "org.freedesktop.DBus.Mock", "EmitSignal");
        call << QString("org.freedesktop.systemd1.Manager") << QString("UnitNew") << QString("so")
             << QVariantList{QString::fromStdString(unit),
                             QVariant::fromValue(QDBusObjectPath("/org/freedesktop/systemd1/unit/x"))};
        auto reply = session.call(call, QDBus::Block, 5000);
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }
};

TEST(AppActivityUnitNamesTest, AUnitNameNamesTheApplicationItWasStartedFor) {
    struct Case {
        const char* unit;
        std::optional<std::string> id;
    } cases[] = {
        {"app-gnome-org.gnome.Calculator-4321.scope", "org.gnome.Calculator"},
        {"app-org.gnome.Calculator-4321.scope", "org.gnome.Calculator"},
        {"app-gnome-org.gnome.Calculator@1f2e3d.service", "org.gnome.Calculator"},
        {"app-firefox@1f2e3d.service", "firefox"},
        {"app-gnome-my\\x2dtool-99.scope", "my-tool"},
        {"app-flatpak-org.example.App-12.scope", "org.example.App"},
        {"app-a-b-c-1.scope", std::nullopt},
        {"app-broken\\x2-1.scope", std::nullopt},
        {"session-2.scope", std::nullopt},
        {"app-dbus-:1.2-org.a@0.service", std::nullopt},
        {"dbus.service", std::nullopt},
        {"app-only.scope", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(applicationFromUnitName(c.unit), c.id) << c.unit;
}

TEST_F(AppActivityTest, NewAppUnitsOfTheServiceManagerAreLaunches) {
    SystemdAppLaunches source(workspace);
    ASSERT_TRUE(source.start());
    emitUnitNew("session-3.scope");
    emitUnitNew("app-gnome-org.gnome.Calculator-4321.scope");
    emitUnitNew("app-gnome-my\\x2dtool@77.service");
    ASSERT_TRUE(testsupport::waitUntil([&] { return launches.size() >= 2; }));
    testsupport::turnLoop(0.2);
    EXPECT_EQ(launches, (std::vector<std::string>{"org.gnome.Calculator", "my-tool"}));
}

/// An X server of its own for the test, ended by its id.
class Xvfb {
public:
    explicit Xvfb(testsupport::PrivateBus& bus) : bus_(bus) {
        for (int n = 90 + getpid() % 300; n < 990; ++n) {
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            struct stat info {};
            if (::stat(socket.c_str(), &info) == 0 ||
                ::stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &info) == 0)
                continue;
            display = ":" + std::to_string(n);
            pid_ = bus.startService(
                {"/usr/bin/Xvfb", display, "-noreset", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
            for (int i = 0; i < 100 && ::stat(socket.c_str(), &info) != 0; ++i) testsupport::turnLoop(0.05);
            return;
        }
    }
    ~Xvfb() {
        if (pid_ > 0) bus_.stopService(pid_);
    }
    std::string display;

private:
    testsupport::PrivateBus& bus_;
    pid_t pid_ = -1;
};

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                       nullptr);
    xcb_atom_t a = reply ? reply->atom : 0;
    std::free(reply);
    return a;
}

TEST_F(AppActivityTest, TheActiveX11WindowIsAnActivationOfItsApplication) {
    Xvfb x(*bus);
    ASSERT_FALSE(x.display.empty());
    std::filesystem::path apps = std::string(std::getenv("XDG_DATA_HOME")) + "/applications";
    std::filesystem::create_directories(apps);
    std::ofstream(apps / "gedit.desktop") << "[Desktop Entry]\nType=Application\nName=Text Editor\n";

    X11ActiveWindow watch(workspace, x.display);
    ASSERT_TRUE(watch.start());

    xcb_connection_t* c = xcb_connect(x.display.c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto window = [&](const std::string& gtkID, const std::string& wmClass) {
        xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        if (!gtkID.empty())
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_GTK_APPLICATION_ID"), atom(c, "UTF8_STRING"), 8,
                                static_cast<std::uint32_t>(gtkID.size()), gtkID.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
        return w;
    };
    xcb_window_t editor = window("org.example.Editor", std::string("editor\0Editor\0", 14));
    xcb_window_t gedit = window("", std::string("gedit\0Gedit\0", 12));
    auto activate = [&](xcb_window_t w) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &w);
        xcb_flush(c);
    };
    activate(editor);
    ASSERT_TRUE(testsupport::waitUntil([&] { return activations.size() >= 1; }));
    activate(gedit);
    ASSERT_TRUE(testsupport::waitUntil([&] { return activations.size() >= 2; }));
    EXPECT_EQ(activations, (std::vector<std::string>{"org.example.Editor", "gedit"}));
    EXPECT_EQ(watch.front(), "gedit");
    xcb_disconnect(c);
}

}  // namespace
}  // namespace platform
