#include "Kestrane/views/extras/AlarmSettingsView.h"

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/design/Appearance.h"
#include "Kestrane/extras/AlarmEngine.h"
#include "Kestrane/extras/PowerWatcher.h"
#include "Kestrane/views/owner/OwnerGate.h"
#include "Kestrane/views/owner/ProofMethods.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

/// On at once; off at once while the guard is off, else only after the owner proof.
std::function<void(bool)> switchRule(Binding<std::optional<OwnerAction>> ownerFor, std::function<void(bool)> set) {
    return [ownerFor = std::move(ownerFor), set = std::move(set)](bool on) {
        if (on) {
            set(true);
            return;
        }
        runAsOwner(AlarmSettingsView::changeReason, AlarmSettingsView::changeSubtitle, ownerFor, [set] { set(false); });
    };
}

}  // namespace

AlarmSettingsView::AlarmSettingsView(std::shared_ptr<AlarmSettings> s, std::shared_ptr<KestraneStore> st, bool raises)
    : settings(std::move(s)), store(std::move(st)), raisesVolume(raises) {}

namespace {

constexpr StateKey<std::optional<OwnerAction>> kOwnerFor{"ownerFor"};
constexpr StateKey<std::optional<PowerReading>> kPower{"power"};
constexpr StateKey<std::optional<bool>> kHasBattery{"hasBattery"};

}  // namespace

View AlarmSettingsView::body(ViewContext& ctx) const {
    ctx.observe(*settings);
    ctx.observe(*store);
    auto ownerFor = ctx.state(kOwnerFor, std::nullopt);
    auto power = ctx.state(kPower, std::nullopt);
    auto battery = ctx.state(kHasBattery, std::nullopt);
    // Read once, when the page first renders.
    if (!battery.get()) battery.set(PowerWatcher::hasBattery());
    if (!power.get()) power.set(PowerWatcher::currentReading());
    const PowerReading reading = power.get().value_or(PowerReading{});

    std::shared_ptr<AlarmSettings> s = settings;
    AlarmSettingsLayout::Actions actions{
        switchRule(ownerFor, [s](bool on) { s->setUnplugged(on); }),
        switchRule(ownerFor, [s](bool on) { s->setLid(on); }),
        switchRule(ownerFor, [s](bool on) { s->setUnconfirmed(on); }),
        switchRule(ownerFor, [s](bool on) { s->setStayAwake(on); }),
    };
    AlarmSettingsLayout::State state{
        .unplugged = s->unplugged.get(),
        .lid = s->lid.get(),
        .unconfirmed = s->unconfirmed.get(),
        .stayAwake = s->stayAwake.get(),
        .hasBattery = battery.get().value_or(false),
        .onBattery = reading.onAdapter.has_value() && !*reading.onAdapter,
        .hasLid = reading.lidClosed.has_value(),
        .raisesVolume = raisesVolume,
        .proof = proofMethodsText(*store),
    };

    View page = ScrollView(View(AlarmSettingsLayout{std::move(state), std::move(actions)}), true, true)
                    .frame(460, 600)
                    .background(Fill(Theme::ground))
                    .task([power]() -> platform::Async<void> {
                        while (!platform::isCancelled()) {
                            co_await platform::sleepFor(powerInterval);
                            if (platform::isCancelled()) co_return;
                            PowerReading now = PowerWatcher::currentReading();
                            if (power.get() != now) power.set(now);
                        }
                    });
    return withAppearance(page).modifier(OwnerGate{ownerFor});
}

}  // namespace vestagon
