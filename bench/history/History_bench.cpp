// Drawing the unlock history with 1,000 kept unlocks, each with a 1280 x 720 photo, against the same views
// whose unlocks have no photo: the Unlocks pane and the history window, drawn the first time (a new window,
// nothing decoded yet) and drawn again after one published change of the store. Photos come through the
// program's photo cache and the host's image cache, as in the program: decoded off the main thread, a
// placeholder drawn meanwhile.
//
// The machine's load swings between runs, so each figure is paired: every round draws the view with photos
// and its reference one after the other (in turn which goes first), and the figure is the median of the
// rounds' ratios. Decodes a drawing started are let finish outside the timing, so that they never slow the
// next drawing.
//
//     bench_history [--rounds=N] [--only=pane_first|pane_change|window_first|window_change]
// --only draws that row's view with photos, over and over, for a profiler.
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Kestrane/advanced/HistoryView.h"
#include "Kestrane/advanced/UnlocksPane.h"
#include "Kestrane/advanced/live/PhotoCache.h"
#include "Kestrane/core/KestraneStore.h"
#include "platform/foundation/Files.h"
#include "platform/host/BrandFonts.h"
#include "platform/host/ImageCache.h"
#include "platform/host/Window.h"
#include "platform/media/JpegImage.h"
#include "platform/runtime/Runtime.h"

using namespace platform::ui;
using namespace vestagon;

namespace {

constexpr int unlockCount = 1000;

// The store's collaborators that these views never reach.
class NoCamera final : public CameraCapturing {
public:
    platform::Async<std::vector<platform::Data>> capturePhotos(int, StartHook, FirstPhotoHook) override {
        co_return std::vector<platform::Data>{};
    }
    CameraTurns& turns() override { return turns_; }

private:
    CameraTurns turns_;
};
class NoMonitor final : public UnlockMonitoring {
public:
    bool lockState() const override { return false; }
    bool isStarted() const override { return false; }
    void start() override {}
    void stop() override {}
};
class NoNotifier final : public UnlockNotifying {
public:
    platform::Async<void> requestPermission() override { co_return; }
    void notifyUnlocked(platform::Date, std::int64_t, std::int64_t) override {}
};
class NoVerifier final : public OwnerVerifying {
public:
    SecretCheck checkPIN(const std::string&, const std::string&) const override { return SecretCheck::wrong(); }
    SecretCheck checkAnswer(const std::string&, const std::string&) const override { return SecretCheck::wrong(); }
    bool canUseBiometry() const override { return false; }
    bool hasBiometryRecord() const override { return false; }
    platform::Async<bool> verifyTouchID(std::string) const override { co_return false; }
    void saveBiometryRecord() const override {}
    platform::Async<void> moveOwnerItems() const override { co_return; }
};

/// A 1280 x 720 photo: a soft gradient, as a camera's JPEG at quality 80.
platform::Data photoJpeg() {
    const int w = 1280, h = 720;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            p[0] = static_cast<std::uint8_t>(40 + x * 150 / w);
            p[1] = static_cast<std::uint8_t>(30 + y * 120 / h);
            p[2] = static_cast<std::uint8_t>(90 + (x + y) % 60);
        }
    return platform::encodeJpegFromRGB(rgb.data(), w, h, w * 3, 80).value();
}

/// A store over a photos folder holding 1,000 unlocks, with or without their photo files (without: no
/// recorded problem either, so that the two differ only by the photos).
struct History {
    std::filesystem::path folder;
    std::shared_ptr<KestraneStore> store;

    History(const std::filesystem::path& root, bool photos, const platform::Data& jpeg) : folder(root) {
        std::filesystem::create_directories(folder);
        KestraneStore::Collaborators c;
        auto vault = std::make_shared<PhotoVault>(folder);
        c.vault = vault;
        c.camera = std::make_shared<NoCamera>();
        c.monitor = std::make_shared<NoMonitor>();
        c.notifier = std::make_shared<NoNotifier>();
        c.auth = std::make_shared<NoVerifier>();
        c.now = [] { return platform::Date::now(); };
        c.deviceName = [] { return std::string("Bench Mac"); };
        c.timeZone = [] { return std::string("Europe/Berlin"); };
        store = KestraneStore::make(c);
        std::vector<UnlockEvent> events;
        const platform::Date now = platform::Date::now();
        for (int i = 0; i < unlockCount; ++i) {
            UnlockEvent e(platform::UUID::random(), now.adding(-3600.0 * i));
            if (photos) {
                const std::string name = e.id.uuidString() + "-1.jpg";
                (void)platform::writeFileAtomically(vault->photos() / name, jpeg);
                e.photoFiles = {name};
            }
            events.push_back(std::move(e));
        }
        store->events = std::move(events);
        store->historyUnlocked = true;
    }

    View pane() const {
        UnlocksPane::Sources s;
        s.store = store;
        auto& photos = PhotoCache::shared();
        s.observed = {store.get(), &photos.placesLost()};
        s.cellPhoto = photos.soonReader(store, PhotoCache::thumbnailWidth, PhotoCache::thumbnailHeight);
        s.photoArrivals = &photos.arrivals();
        s.detailPhoto = photos.placeholderReader(store, PhotoCache::detailWidth, PhotoCache::detailHeight);
        return View(UnlocksPane{s, Binding<std::optional<platform::UUID>>::stored(std::nullopt), [] {}});
    }
    View window() const {
        HistoryView::Sources s;
        s.store = store;
        auto& photos = PhotoCache::shared();
        s.observed = {store.get(), &photos.placesFilled()};
        s.tilePhoto = photos.soonReader(store, PhotoCache::thumbnailWidth, PhotoCache::thumbnailHeight);
        s.tileArrivals = &photos.arrivals();
        s.detailPhoto = photos.placeholderReader(store, PhotoCache::detailWidth, PhotoCache::detailHeight);
        return View(HistoryView{s});
    }
};

std::unique_ptr<History> withPhotos, withoutPhotos;

History& history(bool photos) { return photos ? *withPhotos : *withoutPhotos; }

std::unique_ptr<platform::host::Window> windowOf(const History& h, bool pane) {
    return std::make_unique<platform::host::Window>(
        [&h, pane] { return pane ? h.pane() : h.window(); },
        platform::host::WindowOptions{
            .title = "bench", .size = pane ? Size{700, 640} : Size{640, 560}, .colorScheme = ColorScheme::light});
}

/// Lets the window's state changes (the history opening on appearance) settle, and draws it.
QImage drawn(platform::host::Window& window) {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    return window.snapshot(1);
}

/// Waits, untimed, for the decodes the last drawing started, and lets their announcement be drawn.
void settle() {
    while (PhotoCache::shared().decoding() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// A new window, drawn for the first time: nothing decoded or converted yet.
double firstDrawing(bool pane, bool photos, std::size_t* decodes = nullptr) {
    History& h = history(photos);
    PhotoCache::shared().clear();
    const std::size_t before = PhotoCache::shared().decodes();
    // The history window locks the history when it goes away: each new one finds it open again.
    h.store->historyUnlocked = true;
    std::unique_ptr<platform::host::Window> window;
    const double ms = millisecondsOf([&] {
        window = windowOf(h, pane);
        QImage image = drawn(*window);
        if (image.isNull()) std::abort();
    });
    if (decodes) *decodes = PhotoCache::shared().decodes() - before;
    settle();
    window.reset();
    settle();
    return ms;
}

/// A window kept open, and drawn again after each change of its store.
struct OpenWindow {
    History& h;
    std::unique_ptr<platform::host::Window> window;
    platform::UUID someone = platform::UUID::random();
    bool on = false;

    OpenWindow(bool pane, bool photos) : h(history(photos)) {
        h.store->historyUnlocked = true;
        window = windowOf(h, pane);
        drawn(*window);
        settle();
        drawn(*window);
    }
    double afterChange() {
        const double ms = millisecondsOf([&] {
            on = !on;
            h.store->clipsWithSound.modify([&](auto& ids) {
                if (on)
                    ids.insert(someone);
                else
                    ids.erase(someone);
            });
            QImage image = drawn(*window);
            if (image.isNull()) std::abort();
        });
        settle();
        return ms;
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// One paired figure: `measure(photos)` for the view with photos and its reference, in turn, `rounds` times.
void paired(const char* label, double goal, int rounds, const std::function<double(bool photos)>& measure) {
    std::vector<double> withMs, withoutMs, ratios;
    measure(true);  // a first round untimed: fonts, glyphs and the workers warmed for both
    measure(false);
    for (int round = 0; round < rounds; ++round) {
        double with = 0, without = 0;
        if (round % 2) {
            without = measure(false);
            with = measure(true);
        } else {
            with = measure(true);
            without = measure(false);
        }
        withMs.push_back(with);
        withoutMs.push_back(without);
        ratios.push_back(with / without);
    }
    std::printf("%s: %.1f ms with photos, %.1f ms without (medians of %d); paired ratio %.2f (goal <= %.1f)\n", label,
                median(withMs), median(withoutMs), rounds, median(ratios), goal);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int rounds = 21;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
        if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
    }
    QApplication app(argc, argv);
    platform::LiveRuntime runtime;
    platform::host::registerBrandFonts();
    const auto root = std::filesystem::temp_directory_path() / ("bench-history-" + std::to_string(::getpid()));
    const platform::Data jpeg = photoJpeg();
    withPhotos = std::make_unique<History>(root / "photos", true, jpeg);
    withoutPhotos = std::make_unique<History>(root / "none", false, jpeg);

    if (!only.empty()) {
        const bool pane = only.rfind("pane", 0) == 0;
        if (only.find("first") != std::string::npos) {
            for (int i = 0; i < rounds; ++i) firstDrawing(pane, true);
        } else {
            OpenWindow open(pane, true);
            for (int i = 0; i < rounds; ++i) open.afterChange();
        }
    } else {
        for (bool pane : {true, false}) {
            const char* view = pane ? "Unlocks pane" : "history window";
            std::size_t decodes = 0;
            firstDrawing(pane, true, &decodes);
            paired((std::string(view) + ", first drawing").c_str(), 1.3, rounds,
                   [pane](bool photos) { return firstDrawing(pane, photos); });
            std::printf("  photos decoded (or started) for one first drawing: %zu\n", decodes);
            OpenWindow with(pane, true), without(pane, false);
            paired((std::string(view) + ", after one change").c_str(), 1.2, rounds,
                   [&](bool photos) { return (photos ? with : without).afterChange(); });
        }
    }
    withPhotos.reset();
    withoutPhotos.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
