#include "Kestrane/views/settings/QuitCheckView.h"

#include "Kestrane/owner/Biometry.h"
#include "Kestrane/views/owner/ProofMethods.h"
#include "Kestrane/views/settings/TurnOffSheet.h"

namespace vestagon {

using namespace platform::ui;

namespace {

constexpr const char* updateSentence = "Prove it's you to install the update. Vestagon turns back on straight after.";

}  // namespace

std::string QuitCheckView::quitSentence(bool hasSecretAnswer, bool biometry, const std::string& sensor,
                                        bool installsAtLock) {
    std::string sentence = "To quit, prove it's you: ";
    if (biometry) sentence += sensor + ", or ";
    sentence += hasSecretAnswer ? "your Vestagon PIN and secret answer" : "your Vestagon PIN";
    sentence += ".";
    if (installsAtLock)
        sentence += " The update installs when Vestagon quits. Vestagon stays closed until you open it again.";
    return sentence;
}

OwnerProofView QuitCheckView::proofView() const {
    const std::string sensor = biometryName();
    const bool atLock = updates && updates->installsAtLock.get();
    return OwnerProofView{
        .store = store,
        .purpose = KestraneStore::OwnerPurpose::quit,
        .reason = forUpdate ? "Install the update" : "Quit Vestagon",
        .title = forUpdate ? "Install the update" : "Vestagon is on",
        .detail = forUpdate ? std::string(updateSentence)
                            : quitSentence(store->hasSecretAnswer.get(), biometryOffered(*store), sensor, atLock),
        .fingerprintTitle = (forUpdate ? "Install with " : "Quit with ") + sensor,
        .subtitle = forUpdate ? updateSentence : "To quit Vestagon. Not your login password.",
        .autoFingerprint = true,
        .proved = quit,
        .cancel = cancel,
    };
}

View QuitCheckView::body(ViewContext& ctx) const {
    ctx.observe(*store);
    if (updates) ctx.observe(*updates);
    return proofPage(proofView());
}

}  // namespace vestagon
