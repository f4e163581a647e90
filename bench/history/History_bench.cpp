// Drawing the unlock history with 1,000 kept unlocks, each with a 1280 x 720 photo, against the same views
// whose unlocks have no photo: the Unlocks pane and the history window, drawn the first time (a new window,
// nothing decoded yet) and drawn again after one published change of the store. Photos come through the
// program's photo cache and the host's converted-image cache, as in the program: the lists read them soon
// (decoded off the main thread, a placeholder drawn meanwhile), the details at once.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>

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
        s.observed = {store.get(), &photos};
        s.cellPhoto = photos.soonReader(store, PhotoCache::thumbnailWidth, PhotoCache::thumbnailHeight);
        s.detailPhoto = photos.reader(store, PhotoCache::detailWidth, PhotoCache::detailHeight);
        return View(UnlocksPane{s, Binding<std::optional<platform::UUID>>::stored(std::nullopt), [] {}});
    }
    View window() const {
        HistoryView::Sources s;
        s.store = store;
        auto& photos = PhotoCache::shared();
        s.observed = {store.get(), &photos};
        s.tilePhoto = photos.soonReader(store, PhotoCache::thumbnailWidth, PhotoCache::thumbnailHeight);
        s.detailPhoto = photos.reader(store, PhotoCache::detailWidth, PhotoCache::detailHeight);
        return View(HistoryView{s});
    }
};

std::unique_ptr<History> withPhotos, withoutPhotos;

History& history(bool photos) { return photos ? *withPhotos : *withoutPhotos; }

View viewOf(const History& h, bool pane) { return pane ? h.pane() : h.window(); }

/// Lets the window's state changes (the history opening on appearance) settle, and draws it.
QImage drawn(platform::host::Window& window) {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    return window.snapshot(1);
}

/// A new window, drawn for the first time: nothing decoded or converted yet.
void BM_First(benchmark::State& state, bool pane, bool photos) {
    History& h = history(photos);
    std::size_t decodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PhotoCache::shared().clear();
        const std::size_t before = PhotoCache::shared().decodes();
        // The history window locks the history when it goes away: each new one finds it open again.
        h.store->historyUnlocked = true;
        state.ResumeTiming();
        platform::host::Window window(
            [&h, pane] { return viewOf(h, pane); },
            {.title = "bench", .size = pane ? Size{700, 640} : Size{640, 560}, .colorScheme = ColorScheme::light});
        QImage image = drawn(window);
        benchmark::DoNotOptimize(image.constBits());
        decodes = PhotoCache::shared().decodes() - before;
    }
    // Photos decoded (or started) for one first drawing.
    state.counters["decodes"] = static_cast<double>(decodes);
}

/// The same window drawn again after the store published one change.
void BM_AfterChange(benchmark::State& state, bool pane, bool photos) {
    History& h = history(photos);
    h.store->historyUnlocked = true;
    platform::host::Window window(
        [&h, pane] { return viewOf(h, pane); },
        {.title = "bench", .size = pane ? Size{700, 640} : Size{640, 560}, .colorScheme = ColorScheme::light});
    drawn(window);
    const platform::UUID someone = platform::UUID::random();
    bool on = false;
    for (auto _ : state) {
        on = !on;
        h.store->clipsWithSound.modify([&](auto& ids) {
            if (on)
                ids.insert(someone);
            else
                ids.erase(someone);
        });
        QImage image = drawn(window);
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK_CAPTURE(BM_First, pane_photos, true, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_First, pane_none, true, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_AfterChange, pane_photos, true, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_AfterChange, pane_none, true, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_First, window_photos, false, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_First, window_none, false, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_AfterChange, window_photos, false, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_AfterChange, window_none, false, false)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    platform::LiveRuntime runtime;
    platform::host::registerBrandFonts();
    const auto root = std::filesystem::temp_directory_path() / ("bench-history-" + std::to_string(::getpid()));
    const platform::Data jpeg = photoJpeg();
    withPhotos = std::make_unique<History>(root / "photos", true, jpeg);
    withoutPhotos = std::make_unique<History>(root / "none", false, jpeg);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    withPhotos.reset();
    withoutPhotos.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
