#include "Kestrane/views/owner/ProofMethods.h"

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/owner/Biometry.h"

namespace vestagon {

bool biometryOffered(const KestraneStore& store) { return store.biometryOffered(); }

std::string proofMethodsText(const KestraneStore& store) {
    std::string base = store.hasSecretAnswer.get() ? "your Vestagon PIN and your secret answer" : "your Vestagon PIN";
    if (biometryOffered(store)) return biometryName() + ", or " + base;
    return base;
}

}  // namespace vestagon
