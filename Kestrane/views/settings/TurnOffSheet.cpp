#include "Kestrane/views/settings/TurnOffSheet.h"

#include "Kestrane/design/Appearance.h"
#include "Kestrane/owner/Biometry.h"
#include "Kestrane/views/owner/ProofMethods.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

OwnerProofView TurnOffSheet::proofView() const {
    return OwnerProofView{
        .store = store,
        .purpose = KestraneStore::OwnerPurpose::turnOff,
        .reason = "Turn Vestagon off",
        .title = "Turn Vestagon off?",
        .detail = "Turning it off takes " + proofMethodsText(*store) + ", never your login password.",
        .fingerprintTitle = "Turn off with " + biometryName(),
        .subtitle = "To turn Vestagon off. Not your login password.",
        .autoFingerprint = false,
        .proved = done,
        .cancel = done,
    };
}

View proofPage(OwnerProofView proof) {
    std::shared_ptr<KestraneStore> store = proof.store;
    const KestraneStore::OwnerPurpose purpose = proof.purpose;
    View page = View(std::move(proof))
                    .padding(28)
                    .frame({.width = 420})
                    .background(Fill(Theme::ground))
                    .onAppear([store, purpose] { store->forgetProof(purpose); });
    return withAppearance(page);
}

View TurnOffSheet::body() const { return proofPage(proofView()); }

std::function<void()> servingTurnOff(std::shared_ptr<KestraneStore> store, bool servesHere, Binding<bool> sheetShown) {
    return [store = std::move(store), servesHere, sheetShown = std::move(sheetShown)] {
        if (!servesHere || !store->turnOffRequested.get()) return;
        store->dismissTurnOffRequest();
        if (store->armed.get()) sheetShown.set(true);
    };
}

}  // namespace vestagon
