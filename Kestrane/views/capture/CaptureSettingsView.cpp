#include "Kestrane/views/capture/CaptureSettingsView.h"

#include "Kestrane/capture/LiveLocator.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/design/Appearance.h"
#include "Kestrane/views/owner/OwnerGate.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;
using platform::Async;

namespace {

using Problem = Binding<std::optional<std::string>>;

/// The reason and subtitle of the owner proof for one switch.
struct SwitchWords {
    const char* turnOn;
    const char* turnOff;
    const char* subtitle;
};
constexpr SwitchWords videoWords{"Turn video on", "Turn video off", "To change video while Vestagon is on."};
constexpr SwitchWords soundWords{"Turn sound on", "Turn sound off", "To change sound while Vestagon is on."};
constexpr SwitchWords locationWords{"Turn location on", "Turn location off",
                                    "To change location while Vestagon is on."};

/// A switch change: behind the owner proof while the guard is on, at once while it is off.
std::function<void(bool)> guarded(SwitchWords words, Binding<std::optional<OwnerAction>> ownerFor,
                                  std::function<void()> turnOn, std::function<void()> turnOff) {
    return [words, ownerFor = std::move(ownerFor), turnOn = std::move(turnOn), turnOff = std::move(turnOff)](bool on) {
        runAsOwner(on ? words.turnOn : words.turnOff, words.subtitle, ownerFor, on ? turnOn : turnOff);
    };
}

Async<void> microphoneStep(CaptureSettings* settings, std::shared_ptr<platform::CaptureDevices> devices,
                           Problem problem) {
    problem.set(std::nullopt);
    const bool granted = co_await devices->requestAccess(platform::CaptureMedia::audio);
    if (granted)
        settings->setIncludeSound(true);
    else
        problem.set(std::string(CaptureSettingsView::microphoneOff));
}

Async<void> locationStep(CaptureSettings* settings, std::shared_ptr<LiveLocator> locator, Problem problem) {
    problem.set(std::nullopt);
    const bool granted = co_await locator->requestPermission();
    if (granted)
        settings->setAddLocation(true);
    else
        problem.set(std::string(CaptureSettingsView::locationOff));
}

}  // namespace

CaptureSettingsView::CaptureSettingsView(CaptureSettings& s, std::shared_ptr<KestraneStore> st,
                                         std::shared_ptr<platform::CaptureDevices> d, platform::LocationServices& l)
    : settings(&s), store(std::move(st)), devices(std::move(d)), location(&l) {}

namespace {

constexpr StateKey<std::optional<OwnerAction>> kOwnerFor{"ownerFor"};
constexpr StateKey<std::optional<std::string>> kProblem{"problem"};
constexpr StateKey<std::shared_ptr<LiveLocator>> kLocator{"locator"};

}  // namespace

View CaptureSettingsView::body(ViewContext& ctx) const {
    ctx.observe(*settings);
    ctx.observe(*store);
    Binding<std::optional<OwnerAction>> ownerFor = ctx.state(kOwnerFor, std::nullopt);
    Problem problem = ctx.state(kProblem, std::nullopt);
    // The page's own locator, for the permission request only; it lives as long as the page.
    auto locator = ctx.state(kLocator, nullptr);
    if (!locator.get()) locator.set(std::make_shared<LiveLocator>(*location));
    auto pageLocator = locator.get();

    auto* s = settings;
    auto mic = devices;
    CaptureSettingsLayout::Actions actions{
        guarded(
            videoWords, ownerFor, [s] { s->setRecordVideo(true); }, [s] { s->setRecordVideo(false); }),
        guarded(
            soundWords, ownerFor,
            [s, mic, problem] { platform::spawn([s, mic, problem] { return microphoneStep(s, mic, problem); }); },
            [s] { s->setIncludeSound(false); }),
        guarded(
            locationWords, ownerFor,
            [s, pageLocator, problem] {
                platform::spawn([s, pageLocator, problem] { return locationStep(s, pageLocator, problem); });
            },
            [s] { s->setAddLocation(false); }),
    };
    CaptureSettingsLayout layout{{s->recordVideo(), s->includeSound(), s->addLocation(), problem.get()}, actions};

    View page = ScrollView(View(layout), true, true).frame(460, 560).background(Fill(Theme::ground));
    return withAppearance(page).modifier(OwnerGate{ownerFor});
}

}  // namespace vestagon
