#include "tools/gallery/VaultScreens.h"

#include "Kestrane/views/account/SignInOptionsLayout.h"
#include "Kestrane/views/owner/GuardedLayout.h"
#include "Kestrane/views/owner/GuardedOwnerControls.h"
#include "Kestrane/views/vault/CompanySection.h"
#include "Kestrane/views/vault/JoinCompanyLayout.h"
#include "Kestrane/views/vault/SharedWithNotice.h"
#include "Kestrane/views/vault/VaultOfferLayout.h"
#include "Kestrane/views/vault/WebVaultLayout.h"
#include "shared/Theme.h"

namespace gallery {

using namespace platform::ui;
using namespace vestagon;

namespace {

const char* proof = "your Vestagon PIN";

WebVaultKeys sampleKeys(bool withRequest) {
    WebVaultKeys keys;
    keys.vault = WebVaultKeys::VaultKey{"k-owner", ""};
    keys.orgs.push_back({"o-acme", "Acme", "k-acme", "", "2026-03-02T09:00:00Z"});
    if (withRequest) {
        keys.orgs.push_back({"o-globex", "Globex", "k-globex", "", std::nullopt});
        keys.pending.push_back({"o-initech", "Initech", std::nullopt, "2026-10-08T09:41:00Z"});
    }
    keys.retentionDays = 90;
    return keys;
}

WebVaultLayout::State page(bool signedIn) {
    WebVaultLayout::State s;
    s.signedIn = signedIn;
    s.vaultAddress = "vestagon.app/vault";
    s.proofMethods = proof;
    s.company.email = "owner@example.com";
    s.company.proofMethods = proof;
    return s;
}

View vaultPage(WebVaultLayout::State state) {
    SignInOptionsLayout::State choices{.offersApple = true, .offersGoogle = true};
    return View(WebVaultLayout{std::move(state), {}, SignInOptionsLayout{choices, {}}});
}

View company(CompanySection::State state) {
    return View(CompanySection{std::move(state), {}}).padding(28).frame({.width = 460}).background(Fill(Theme::ground));
}

View join(JoinCompanyLayout::State state) {
    state.email = "owner@example.com";
    return JoinCompanyLayout{std::move(state), {}};
}

}  // namespace

std::vector<Section> vaultScreens() {
    return {
        {"vault-page-signed-out", "WEB VAULT · SIGNED OUT", [] { return vaultPage(page(false)); }},
        {"vault-page-deleting", "WEB VAULT · ACCOUNT BEING DELETED",
         [] {
             auto s = page(true);
             s.deleting = true;
             return vaultPage(s);
         }},
        {"vault-page-not-set-up", "WEB VAULT · NOT SET UP", [] { return vaultPage(page(true)); }},
        {"vault-page-set-up-started", "WEB VAULT · SET-UP STARTED, BROWSER FAILED",
         [] {
             auto s = page(true);
             s.setupStarted = true;
             s.problem = "Couldn't open your browser. Try again.";
             return vaultPage(s);
         }},
        {"vault-page-set-up", "WEB VAULT · SET UP, SHARED WITH ONE ORGANISATION",
         [] {
             auto s = page(true);
             s.isSetUp = true;
             s.sharedWithWords = "Acme's security team";
             s.retentionDays = 90;
             s.saving = true;
             s.switchLocked = true;
             return vaultPage(s);
         }},
        {"vault-page-confirmation", "WEB VAULT · LEAVE CONFIRMATION",
         [] {
             auto s = page(true);
             s.isSetUp = true;
             s.wantsUploads = true;
             s.saving = true;
             s.leaving = WebVaultLayout::Leaving{"o-acme", "Acme", false};
             return vaultPage(s);
         }},
        {"vault-company", "COMPANY · TWO ORGANISATIONS AND A REQUEST, ONE LEAVING",
         [] {
             return company({sampleKeys(true), "owner@example.com", std::string("o-acme"),
                             std::string("Couldn't reach Vestagon. Check your connection."), proof});
         }},
        {"vault-company-empty", "COMPANY · NO ORGANISATION",
         [] {
             return company({std::nullopt, std::nullopt, std::nullopt, std::nullopt, proof});
         }},
        {"vault-offer", "VAULT OFFER · READY",
         [] {
             return View(VaultOfferLayout{{}, {}});
         }},
        {"vault-offer-failed", "VAULT OFFER · FAILED",
         [] {
             return View(VaultOfferLayout{
                 {false, std::string("The web vault isn't available right now. Try again in a little while.")}, {}});
         }},
        {"vault-join-code", "JOIN · CODE",
         [] {
             JoinCompanyLayout::State s;
             s.code = "ABCD-EFGH";
             s.problem = "Invite codes have 12 letters and numbers. Check yours and try again.";
             return join(s);
         }},
        {"vault-join-preview", "JOIN · PREVIEW",
         [] {
             JoinCompanyLayout::State s;
             s.preview = "Acme";
             s.computerName = "Ann's Laptop";
             return join(s);
         }},
        {"vault-join-outcome", "JOIN · CHECK YOUR EMAIL",
         [] {
             JoinCompanyLayout::State s;
             s.preview = "Acme";
             s.alreadyShared = false;
             return join(s);
         }},
        {"vault-confirm-notice", "IS IT YOU? · SHARED WITH NOTICE",
         [] {
             GuardedOwnerControls controls{std::nullopt, false, false, {}, {}};
             return View(GuardedLayout{std::nullopt, platform::Date::fromSince2001(813'000'000),
                                       std::string("No photo: the camera couldn't be used."), 752,
                                       "This computer is guarded.", std::nullopt, std::nullopt, std::nullopt, false,
                                       std::nullopt, false, false, false,
                                       SharedWithNotice::row("Acme's security team").padding(Edge::top, 8), controls})
                 .frame({.width = 420});
         }},
    };
}

}  // namespace gallery
