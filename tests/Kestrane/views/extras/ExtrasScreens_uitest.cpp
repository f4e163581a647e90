// What the extras screens look like, light and dark, written as PNG files under <build>/screenshots for
// review; and the host's open panel for the watch list: where it opens, and a file and a folder chosen together.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/extras/AlarmEngine.h"
#include "Kestrane/extras/UnlockLog.h"
#include "Kestrane/extras/WatchList.h"
#include "Kestrane/owner/KeychainItem.h"
#include "Kestrane/views/extras/AlarmStopView.h"
#include "Kestrane/views/extras/UnlockLogView.h"
#include "Kestrane/views/extras/WatchListView.h"
#include "Kestrane/views/extras/WatchedPane.h"
#include "platform/host/QtFilePanel.h"
#include "platform/host/Window.h"
#include "platform/ui/Inspector.h"
#include "tests/Kestrane/extras/ExtrasFixtures.h"
#include "tests/support/FakeAlertSender.h"
#include "tests/support/FakeAudioSystem.h"
#include "tests/support/FakeBiometrics.h"
#include "tests/support/FakeBookmarks.h"
#include "tests/support/FakeCamera.h"
#include "tests/support/FakeKeychain.h"
#include "tests/support/FakeOwnerVerifier.h"
#include "tests/support/FakeUnlockMonitor.h"
#include "tests/support/FakeUnlockNotifier.h"
#include "tests/support/KestraneStoreProbe.h"
#include "tests/support/OffscreenUi.h"
#include "tests/support/TempDir.h"
#include "tools/gallery/ExtrasScreens.h"

namespace {

using namespace platform::ui;
using namespace vestagon;

class ExtrasScreens : public testsupport::OffscreenUiTest {
protected:
    testsupport::TempDir dir;
    testsupport::FakeKeychain keychain;
    platform::ScopedKeychain useKeychain{keychain};
    ScopedKeychainProcess process;
    testsupport::FakeBiometrics touch;
    std::shared_ptr<testsupport::FakeOwnerVerifier> auth = std::make_shared<testsupport::FakeOwnerVerifier>();
    std::shared_ptr<KestraneStore> store;
    const std::filesystem::path folder = std::filesystem::path(VESTAGON_BINARY_DIR) / "screenshots";

    void SetUp() override {
        OffscreenUiTest::SetUp();
        std::filesystem::create_directories(folder);
        auth->biometry = true;
        auth->biometryRecord = true;
        KestraneStore::Parts c;
        c.vault = std::make_shared<PhotoVault>(dir.path());
        c.camera = std::make_shared<testsupport::FakeCamera>();
        c.monitor = std::make_shared<testsupport::FakeUnlockMonitor>();
        c.notifier = std::make_shared<testsupport::FakeUnlockNotifier>();
        c.auth = auth;
        c.alerts = std::make_shared<testsupport::FakeAlertSender>();
        c.secretItems.presence = [](std::string_view) { return KeychainPresence::absent; };
        c.secretItems.status = [](std::string_view) { return std::optional<platform::OSStatus>(); };
        c.cameraAllowed = [] { return true; };
        c.now = [] { return platform::Date::now(); };
        store = KestraneStore::make(c);
        KestraneStore::instance.set(store);
    }
    void TearDown() override { KestraneStore::instance.set(nullptr); }

    QImage shoot(std::function<View()> view, ColorScheme scheme, const std::string& name) {
        platform::host::Window window(std::move(view), {.colorScheme = scheme});
        testsupport::drainEvents();
        const std::string suffix = scheme == ColorScheme::dark ? "-dark.png" : "-light.png";
        EXPECT_TRUE(window.savePNG((folder / ("extras-" + name + suffix)).string(), 1)) << name;
        return window.snapshot(1);
    }
    void both(const std::function<View()>& view, const std::string& name) {
        for (auto scheme : {ColorScheme::light, ColorScheme::dark}) shoot(view, scheme, name);
    }
    /// The watch list's page over `list`, choosing files with `panel`.
    WatchListView watchListPage(std::shared_ptr<WatchList> list, std::shared_ptr<platform::ui::FilePanel> panel) {
        WatchListView page;
        page.list = std::move(list);
        page.features = FeatureFlags::make({.serviceURL = *platform::URL::parse("https://vestagon.invalid/"),
                                            .defaults = platform::Defaults::atPath(dir / "flags.json")});
        page.features->current = FeatureSet{{DripFeature::watched}};
        page.store = store;
        page.panel = std::move(panel);
        page.appInstalled = [](const std::string&) { return true; };
        return page;
    }
    std::shared_ptr<WatchList> watchList() {
        return std::make_shared<WatchList>(dir / "watch-list.json", "com.quorix.vestagon",
                                           std::make_shared<testsupport::FakeBookmarks>());
    }
};

int pixelsOf(const QImage& image, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFFu) == rgb;
    return n;
}

TEST_F(ExtrasScreens, TheScreensInBothAppearances) {
    for (const auto& s : gallery::extrasScreens()) {
        QImage light = shoot(s.content, ColorScheme::light, s.name);
        QImage dark = shoot(s.content, ColorScheme::dark, s.name);
        EXPECT_EQ(light.pixel(2, 2) & 0xFFFFFFu, 0xF4F6FBu) << s.name << ": the window ground";
        EXPECT_EQ(dark.pixel(2, 2) & 0xFFFFFFu, 0x0B0B0Cu) << s.name;
    }
    // The problems and the red dots are drawn in the danger colour; a screen without any has none.
    auto find = [](const char* name) {
        for (const auto& s : gallery::extrasScreens())
            if (s.name == name) return s.content;
        return std::function<View()>();
    };
    EXPECT_GT(pixelsOf(shoot(find("schedule-problem"), ColorScheme::light, "schedule-problem"), 0xFF4438u), 0);
    EXPECT_GT(pixelsOf(shoot(find("unlock-log-rows"), ColorScheme::light, "unlock-log-rows"), 0xFF4438u), 0);
    EXPECT_EQ(pixelsOf(shoot(find("unlock-log-empty"), ColorScheme::light, "unlock-log-empty"), 0xFF4438u), 0);
    EXPECT_GT(pixelsOf(shoot(find("watch-list-missing"), ColorScheme::light, "watch-list-missing"), 0xFF4438u), 0);
}

TEST_F(ExtrasScreens, TheScreensBehindTheOwnerProof) {
    testsupport::FakeAudioSystem audio;
    auto defaults = platform::Defaults::atPath(dir / "defaults.json");
    auto engine = std::make_shared<AlarmEngine>(AlarmEngine::Options{defaults, nullptr, dir / "none.wav", false});
    engine->sounding = std::optional<std::string>("power-unplugged");
    both([&] { return View(AlarmStopView{store, engine}); }, "alarm-stop");

    auto log = std::make_shared<UnlockLog>(dir / "unlock-log.json", defaults);
    both([&] { return View(UnlockLogView(store, log, [] { return platform::Date::now(); })); }, "unlock-log-proof");

    testsupport::writable(store->armed) = true;
    auto list = std::make_shared<WatchList>(dir / "watch-list.json", "com.quorix.vestagon",
                                            std::make_shared<testsupport::FakeBookmarks>());
    auto flags = FeatureFlags::make(
        {.serviceURL = *platform::URL::parse("https://vestagon.invalid/"), .defaults = defaults});
    flags->current = FeatureSet{{DripFeature::watched, DripFeature::tripwires}};
    platform::Subject<LockSignal> signals;
    both(
        [&] {
            WatchedPane pane;
            pane.store = store;
            pane.watchList = list;
            pane.features = flags;
            pane.lockSignals = signals.publisher();
            pane.listPage = [] { return EmptyView(); };
            return View(pane).frame(640, 400);
        },
        "watched-pane-locked");
    testsupport::writable(store->armed) = false;
}

TEST_F(ExtrasScreens, TheFilesAndFoldersPanelReturnsAFileAndAFolderChosenTogether) {
    testsupport::TempDir files;
    extrastest::put(files / "taxes.pdf", "x");
    std::filesystem::create_directories(files / "Projects");
    auto list = watchList();
    auto panel = std::make_shared<platform::host::QtFilePanel>();
    bool driven = false;
    panel->willRun = [&](QFileDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(files.path().string()));
        // The listing fills in the background: choose both as soon as they are listed, then press "Watch".
        auto* poll = new QTimer(&dialog);
        int tries = 0;
        QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog, poll, &tries, &driven] {
            if (++tries > 300) {
                dialog.reject();
                return;
            }
            for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
                if (!view->isVisible() || !view->model() || !view->selectionModel()) continue;
                QModelIndexList wanted;
                for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r) {
                    QModelIndex i = view->model()->index(r, 0, view->rootIndex());
                    QString name = i.data().toString();
                    if (name == "taxes.pdf" || name == "Projects") wanted << i;
                }
                if (wanted.size() != 2) continue;
                view->selectionModel()->clearSelection();
                for (const auto& i : wanted)
                    view->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                poll->stop();
                driven = true;
                auto* buttons = dialog.findChild<QDialogButtonBox*>();
                QPushButton* watch = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
                EXPECT_TRUE(watch && watch->text().remove(QChar('&')) == "Watch")
                    << (watch ? watch->text().toStdString() : "none");
                if (watch) watch->click();
                return;
            }
        });
        poll->start(10);
    };
    platform::ui::ScopedFilePanel installed(panel);

    WatchListView page = watchListPage(list, panel);
    ViewGraph graph([&] { return View(page); });
    Inspector ui(graph);
    ASSERT_TRUE(ui.press("Add file or folder…"));
    testsupport::drainEvents();
    EXPECT_TRUE(driven);
    std::vector<std::string> names;
    for (const auto& t : list->targets.get()) names.push_back(t.displayName);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Projects", "taxes.pdf"}));
    EXPECT_FALSE(ui.textContaining("already"));
}

TEST_F(ExtrasScreens, TheAddFilePanelOpensInTheHomeFolderThenWhereItWasLeft) {
    // The program's working folder is wherever it was started from (the build folder here), never the home.
    testsupport::TempDir home;
    std::filesystem::create_directories(home / "Documents");
    testsupport::ScopedEnv homeVariable("HOME", home.path().string());
    auto panel = std::make_shared<platform::host::QtFilePanel>();
    std::vector<std::string> openedIn;
    panel->willRun = [&](QFileDialog& dialog) {
        openedIn.push_back(dialog.directory().absolutePath().toStdString());
        // The person goes into Documents, then cancels.
        dialog.setDirectory(QString::fromStdString((home / "Documents").string()));
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
    };
    WatchListView page = watchListPage(watchList(), panel);
    ViewGraph graph([&] { return View(page); });
    Inspector ui(graph);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(ui.press("Add file or folder…"));
        testsupport::drainEvents();
    }
    EXPECT_EQ(openedIn, (std::vector<std::string>{home.path().string(), (home / "Documents").string()}));
}

}  // namespace
