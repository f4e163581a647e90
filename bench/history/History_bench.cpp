// Drawing the unlock history with 1,000 kept unlocks, each with a 1280 x 720 photo, against the same views
// whose unlocks have no photo: the Unlocks pane and the history window, drawn the first time (a new window,
// nothing decoded yet) and drawn again after one published change of the store. Photos come through the
// program's photo cache and the host's image cache, as in the program: decoded off the main thread, the
// rows drawn without them meanwhile, put in place as live pictures when the cache announces them.
//
// A first drawing is timed until the frame that shows the visible rows' photos, what the owner waits for;
// its reference, a view without photos, is whole at its first frame. The first frame of the view with photos,
// their places still empty, is a row of its own, named so.
//
// The machine's load swings between runs, so each figure is paired: every round draws the view with photos
// and its reference one after the other (in turn which goes first), and the figure is the median of the
// rounds' ratios. Decodes a drawing started are let finish outside the timing, so that they never slow the
// next drawing.
//
// --growth draws the same views, all with photos, over 100, 1,000 and 10,000 kept unlocks instead, in turn in
// each round, and gives the median of the rounds' ratios of 10,000 to 1,000 (goal: at most 2, the window
// draws what is visible).
//
//     bench_history [--rounds=N] [--growth] [--unlocks=N]
//                   [--only=pane_first|pane_frame|pane_change|window_first|window_frame|window_change]
// --only draws that row's view with photos, over and over, for a profiler (--unlocks sets how many).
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

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/views/advanced/HistoryView.h"
#include "Kestrane/views/advanced/UnlocksPane.h"
#include "Kestrane/views/advanced/live/PhotoCache.h"
#include "bench/support/StoreStandIns.h"
#include "platform/foundation/Files.h"
#include "platform/host/BrandFonts.h"
#include "platform/host/ImageCache.h"
#include "platform/host/Window.h"
#include "platform/media/JpegImage.h"
#include "platform/runtime/Runtime.h"
#include "tests/support/KestraneStoreProbe.h"

using namespace platform::ui;
using namespace vestagon;

namespace {

constexpr int defaultUnlocks = 1000;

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

/// A store over a photos folder holding `unlockCount` unlocks, with or without their photo files (without: no
/// recorded problem either, so that the two differ only by the photos). The photo files are links to one.
struct History {
    std::filesystem::path folder;
    std::shared_ptr<KestraneStore> store;

    History(const std::filesystem::path& root, bool photos, const platform::Data& jpeg,
            int unlockCount = defaultUnlocks)
        : folder(root) {
        std::filesystem::create_directories(folder);
        auto vault = std::make_shared<PhotoVault>(folder);
        store = benchsupport::standInStore(vault);
        std::vector<UnlockEvent> events;
        const platform::Date now = platform::Date::now();
        std::optional<std::filesystem::path> first;
        for (int i = 0; i < unlockCount; ++i) {
            UnlockEvent e(platform::UUID::random(), now.adding(-3600.0 * i));
            if (photos) {
                const std::string name = e.id.uuidString() + "-1.jpg";
                const auto path = vault->photos() / name;
                std::error_code linked;
                if (first) std::filesystem::create_hard_link(*first, path, linked);
                if (!first || linked) (void)platform::writeFileAtomically(path, jpeg);
                if (!first) first = path;
                e.photoFiles = {name};
            }
            events.push_back(std::move(e));
        }
        testsupport::writable(store->events) = std::move(events);
        testsupport::writable(store->historyUnlocked) = true;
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

/// How far a first drawing is timed.
enum class Until {
    firstFrame,  // the first frame, the photos' places empty
    photos,      // the frame that shows the photos the first one asked for
};

/// A new window, drawn for the first time: nothing decoded or converted yet.
double firstDrawing(History& h, bool pane, Until until, std::size_t* decodes = nullptr) {
    PhotoCache::shared().clear();
    const std::size_t before = PhotoCache::shared().decodes();
    // The history window locks the history when it goes away: each new one finds it open again.
    testsupport::writable(h.store->historyUnlocked) = true;
    std::unique_ptr<platform::host::Window> window;
    QImage first, last;
    const double ms = millisecondsOf([&] {
        window = windowOf(h, pane);
        first = drawn(*window);
        if (until == Until::photos && PhotoCache::shared().decoding() > 0) {
            settle();  // the decodes end, the cache announces them and the rows take them
            last = window->snapshot(1);
        }
    });
    if (first.isNull()) std::abort();
    // A frame timed as the one with the photos must show them.
    if (!last.isNull() && last == first) {
        std::fputs("bench_history: the photos were not drawn\n", stderr);
        std::abort();
    }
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

    OpenWindow(History& history, bool pane) : h(history) {
        testsupport::writable(h.store->historyUnlocked) = true;
        window = windowOf(h, pane);
        drawn(*window);
        settle();
        drawn(*window);
    }
    double afterChange() {
        const double ms = millisecondsOf([&] {
            on = !on;
            testsupport::writable(h.store->clipsWithSound).modify([&](auto& ids) {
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

/// The growth figures: each view drawn over 100, 1,000 and 10,000 unlocks in turn, every round.
void growth(const std::filesystem::path& root, const platform::Data& jpeg, int rounds) {
    const std::vector<int> counts = {100, 1000, 10000};
    std::vector<std::unique_ptr<History>> histories;
    for (int count : counts)
        histories.push_back(std::make_unique<History>(root / ("growth-" + std::to_string(count)), true, jpeg, count));
    for (bool pane : {true, false}) {
        const char* view = pane ? "Unlocks pane" : "history window";
        for (bool first : {true, false}) {
            std::vector<std::unique_ptr<OpenWindow>> open;
            if (!first)
                for (auto& h : histories) open.push_back(std::make_unique<OpenWindow>(*h, pane));
            auto measure = [&](std::size_t i) {
                return first ? firstDrawing(*histories[i], pane, Until::photos) : open[i]->afterChange();
            };
            for (std::size_t i = 0; i < counts.size(); ++i) measure(i);  // warmed, untimed
            std::vector<std::vector<double>> ms(counts.size());
            std::vector<double> ratios;
            for (int round = 0; round < rounds; ++round) {
                for (std::size_t k = 0; k < counts.size(); ++k) {
                    const std::size_t i = round % 2 ? counts.size() - 1 - k : k;
                    ms[i].push_back(measure(i));
                }
                ratios.push_back(ms[2].back() / ms[1].back());
            }
            std::printf(
                "%s, %s: %.1f / %.1f / %.1f ms at 100 / 1,000 / 10,000 unlocks (medians of %d); "
                "10,000 to 1,000 ratio %.2f (goal <= 2)\n",
                view, first ? "first drawing until its photos are drawn" : "after one change", median(ms[0]),
                median(ms[1]), median(ms[2]), rounds, median(ratios));
            std::fflush(stdout);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int rounds = 21;
    int unlocks = defaultUnlocks;
    bool grows = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
        if (std::strncmp(argv[i], "--unlocks=", 10) == 0) unlocks = std::max(1, std::atoi(argv[i] + 10));
        if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
        if (std::strcmp(argv[i], "--growth") == 0) grows = true;
    }
    QApplication app(argc, argv);
    platform::LiveRuntime runtime;
    platform::host::registerBrandFonts();
    const auto root = std::filesystem::temp_directory_path() / ("bench-history-" + std::to_string(::getpid()));
    const platform::Data jpeg = photoJpeg();
    if (grows) {
        growth(root, jpeg, rounds);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        return 0;
    }
    withPhotos = std::make_unique<History>(root / "photos", true, jpeg, unlocks);
    withoutPhotos = std::make_unique<History>(root / "none", false, jpeg, unlocks);

    if (!only.empty()) {
        const bool pane = only.rfind("pane", 0) == 0;
        if (only.find("first") != std::string::npos || only.find("frame") != std::string::npos) {
            const Until until = only.find("first") != std::string::npos ? Until::photos : Until::firstFrame;
            for (int i = 0; i < rounds; ++i) firstDrawing(history(true), pane, until);
        } else {
            OpenWindow open(history(true), pane);
            for (int i = 0; i < rounds; ++i) open.afterChange();
        }
    } else {
        for (bool pane : {true, false}) {
            const char* view = pane ? "Unlocks pane" : "history window";
            std::size_t decodes = 0;
            firstDrawing(history(true), pane, Until::photos, &decodes);
            paired((std::string(view) + ", first drawing until its photos are drawn").c_str(), 1.3, rounds,
                   [pane](bool photos) { return firstDrawing(history(photos), pane, Until::photos); });
            std::printf("  photos decoded for one first drawing: %zu\n", decodes);
            paired((std::string(view) + ", first frame, the photos' places empty").c_str(), 1.3, rounds,
                   [pane](bool photos) { return firstDrawing(history(photos), pane, Until::firstFrame); });
            OpenWindow with(history(true), pane), without(history(false), pane);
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
