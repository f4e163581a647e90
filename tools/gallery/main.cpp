// The design gallery: draws every component of the design system, and the account screens in their states,
// in light and in dark, to PNG files on the offscreen platform, so that what a person would see can be looked at.
//
//     gallery --out DIR [--scale 2]
//
// "gallery --one-window" shows the whole gallery in one window and prints the peak resident memory.
//
// Writes DIR/gallery-light.png and DIR/gallery-dark.png (the whole gallery), and one PNG per section and
// appearance (DIR/<section>-light.png, ...). Prints the time the drawing took.
#include <QApplication>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "platform/host/BrandFonts.h"
#include "platform/host/Window.h"
#include "platform/runtime/Runtime.h"
#include "tools/gallery/AccountScreens.h"
#include "tools/gallery/AdvancedScreens.h"
#include "tools/gallery/DevicesScreens.h"
#include "tools/gallery/ExtrasScreens.h"
#include "tools/gallery/GalleryPages.h"
#include "tools/gallery/HistoryScreens.h"
#include "tools/gallery/OnboardingScreens.h"
#include "tools/gallery/SettingsScreens.h"
#include "tools/gallery/VaultScreens.h"

using platform::ui::ColorScheme;

namespace {

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = "gallery";
    double scale = 2;
    bool oneWindow = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--scale" && i + 1 < argc)
            scale = std::atof(argv[++i]);
        else if (a == "--one-window")
            oneWindow = true;
        else {
            std::fprintf(stderr, "usage: gallery --out DIR [--scale N] | gallery --one-window\n");
            return 2;
        }
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    platform::LiveRuntime runtime;
    int faces = platform::host::registerBrandFonts();
    std::fprintf(stderr, "gallery: %d brand faces registered%s\n", faces,
                 faces ? "" : "; drawing with the system sans-serif");
    auto all = gallery::sections();
    for (auto& s : gallery::accountScreens()) all.push_back(std::move(s));
    // Whole screens, each drawn at its own size rather than in the 520-wide column.
    auto screens = gallery::extrasScreens();
    for (auto& s : gallery::vaultScreens()) screens.push_back(std::move(s));
    for (auto& s : gallery::advancedScreens()) screens.push_back(std::move(s));
    for (auto& s : gallery::devicesScreens()) screens.push_back(std::move(s));
    for (auto& s : gallery::historyScreens()) screens.push_back(std::move(s));
    for (auto& s : gallery::onboardingScreens()) screens.push_back(std::move(s));
    for (auto& s : gallery::settingsScreens()) screens.push_back(std::move(s));

    if (oneWindow) {
        // The host showing one window (the whole gallery), drawn once: for the memory figure.
        platform::host::Window window([&] { return gallery::page(all); }, {.title = "Gallery"});
        window.show();
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        window.widget()->repaint();
        std::printf("gallery: one window shown, peak resident memory %ld KiB\n", peakResidentKiB());
        return 0;
    }

    std::filesystem::create_directories(out);
    auto started = std::chrono::steady_clock::now();
    bool ok = true;
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        std::string suffix = scheme == ColorScheme::dark ? "-dark.png" : "-light.png";
        {
            platform::host::Window window([&] { return gallery::page(all); },
                                          {.title = "Gallery", .colorScheme = scheme});
            ok = window.savePNG((out / ("gallery" + suffix)).string(), scale) && ok;
        }
        for (const auto& s : all) {
            platform::host::Window window([&] { return gallery::sectionView(s); },
                                          {.title = s.name, .colorScheme = scheme});
            ok = window.savePNG((out / (s.name + suffix)).string(), scale) && ok;
        }
        // Whole screens, each at its own size.
        for (const auto& s : screens) {
            platform::host::Window window(s.content, {.title = s.name, .colorScheme = scheme});
            ok = window.savePNG((out / (s.name + suffix)).string(), scale) && ok;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("gallery: wrote %zu images to %s in %.3f s\n", 2 * (all.size() + 1 + screens.size()),
                out.string().c_str(), seconds);
    return ok ? 0 : 1;
}
