// vestagon-widgets: shows the widgets of the plug-in beside the program in windows on the desktop.
//
//   vestagon-widgets [--family small|medium|large|extraLarge]... [--gallery]
//                    [--scheme light|dark] [--mode fullColor|accented|vibrant] [--snapshot FOLDER]
//
// --family may be given several times (default: small). --gallery shows each family's preview. --snapshot
// writes a PNG of each family (both schemes unless one is given) and ends. For tests: --interface-version N
// asks the plug-in for another interface version, --texts FILE writes what each window shows after every
// drawing, --click TITLE clicks that button once the windows are up.
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/foundation/Logger.h"
#include "platform/host/BrandFonts.h"
#include "platform/runtime/Runtime.h"
#include "platform/system/TerminationSignals.h"
#include "platform/widgets/host/WidgetHost.h"

using namespace platform::widgets;

namespace {

const platform::Logger& log() {
    static const platform::Logger logger("widgets");
    return logger;
}

int usage() {
    std::fputs(
        "usage: vestagon-widgets [--family small|medium|large|extraLarge]... [--gallery] [--scheme light|dark]\n"
        "                        [--mode fullColor|accented|vibrant] [--snapshot FOLDER]\n",
        stderr);
    return 2;
}

// The folder of this program: the plug-in lies beside it.
std::filesystem::path programFolder() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread exists: the termination signals are read on the run loop, and end it cleanly.
    platform::TerminationSignals::blockInThisThread();
    WidgetHostOptions options;
    bool familyGiven = false;
    std::optional<std::filesystem::path> snapshot;
    std::optional<std::string> click;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--gallery") {
            options.gallery = true;
            continue;
        }
        auto v = value();
        if (!v) return usage();
        if (arg == "--family") {
            auto family = familyNamed(*v);
            if (!family) return usage();
            if (!familyGiven) options.families.clear();
            familyGiven = true;
            options.families.push_back(*family);
        } else if (arg == "--scheme" && (*v == "light" || *v == "dark")) {
            options.scheme = *v == "dark" ? platform::ui::ColorScheme::dark : platform::ui::ColorScheme::light;
        } else if (arg == "--mode" && (*v == "fullColor" || *v == "accented" || *v == "vibrant")) {
            options.mode = *v == "fullColor"  ? WidgetRenderingMode::fullColor
                           : *v == "accented" ? WidgetRenderingMode::accented
                                              : WidgetRenderingMode::vibrant;
        } else if (arg == "--snapshot") {
            snapshot = *v;
        } else if (arg == "--interface-version") {
            try {
                options.interfaceVersion = std::stoi(*v);
            } catch (...) {
                return usage();
            }
        } else if (arg == "--texts") {
            options.textsFile = *v;
        } else if (arg == "--click") {
            click = *v;
        } else {
            return usage();
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vestagon-widgets"));
    QApplication::setQuitOnLastWindowClosed(true);
    platform::LiveRuntime runtime;
    platform::TerminationSignals termination([](const platform::TerminationRequest& request) {
        log().notice("widget host: signal {}; ending", request.signal);
        QApplication::quit();
    });
    log().notice("widget host: {} faces of the brand typeface", platform::host::registerBrandFonts());

    WidgetHost host(options);
    if (!host.load(programFolder() / "libKestraneWidgets.so")) return 1;
    if (snapshot) return host.writeSnapshots(*snapshot) ? 0 : 1;
    WidgetHost::installLauncherEntry(programFolder() / "vestagon-widgets");
    host.show();
    log().notice("widget host: started with {} windows", static_cast<int>(options.families.size()));
    if (click)
        QTimer::singleShot(0, [&host, title = *click] {
            if (!host.click(title)) log().error("widget host: no button {} to click", platform::Private(title));
        });
    return app.exec();
}
