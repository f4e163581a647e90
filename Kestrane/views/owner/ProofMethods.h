#pragma once
// What the owner-proof screens say and offer about the ways to prove it is the owner, as the store sees them.
#include <string>

namespace vestagon {

class KestraneStore;

/// Touch ID can be offered as the owner proof: biometrics can be evaluated and the record is there, as the
/// store's verifier sees them.
bool biometryOffered(const KestraneStore& store);
/// How the owner can prove it is them: "Touch ID, or your Vestagon PIN" and its three siblings, as `store`
/// sees them; main actor.
std::string proofMethodsText(const KestraneStore& store);

}  // namespace vestagon
