#include "Kestrane/views/extras/AlarmStopView.h"

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/design/Appearance.h"
#include "Kestrane/extras/AlarmEngine.h"
#include "Kestrane/owner/Biometry.h"
#include "Kestrane/views/owner/OwnerProofView.h"
#include "Kestrane/views/owner/ProofMethods.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;
using Purpose = KestraneStore::OwnerPurpose;

std::string alarmReasonSentence(const std::optional<std::string>& reason) {
    const std::string kind = reason.value_or("");
    if (kind == "power-unplugged") return "The power adapter was unplugged while Vestagon was on.";
    if (kind == "lid-closed") return "The lid was closed while Vestagon was on.";
    return "Nobody confirmed the last unlock was you.";
}

View AlarmStopView::body(ViewContext& ctx) const {
    ctx.observe(*store);
    ctx.observe(*engine);
    const std::string detail = alarmReasonSentence(engine->sounding.get()) + " " +
                               "The alarm keeps sounding until you turn it off with " + proofMethodsText(*store) + ".";
    std::weak_ptr<AlarmEngine> weakEngine = engine;
    View proof = OwnerProofView{store,
                                Purpose::alarm,
                                "Turn the alarm off",
                                "Turn the alarm off",
                                detail,
                                "Turn off with " + biometryName(),
                                "To turn the alarm off. Not your login password.",
                                false,
                                [weakEngine] {
                                    if (auto e = weakEngine.lock()) e->stop();
                                },
                                nullptr};
    std::weak_ptr<KestraneStore> weakStore = store;
    return withAppearance(proof.padding(28).frame({.width = 420}).background(Fill(Theme::ground)).onAppear([weakStore] {
        if (auto s = weakStore.lock()) s->forgetProof(Purpose::alarm);
    }));
}

}  // namespace vestagon
