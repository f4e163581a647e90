// The loopback service's web vault routes.
#include "tests/support/FakeWebServiceVaultRoutes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

#include "tests/support/FakeWebService.h"

namespace testsupport {

namespace {

using Json = nlohmann::json;
using Reply = FakeWebService::Reply;
using Request = FakeWebService::Request;

constexpr std::size_t maxBlobBytes = 16'777'216;

std::string base64url(const platform::Data& bytes) {
    std::string text = platform::base64Encode(bytes), out;
    for (char c : text)
        if (c != '=') out += c == '+' ? '-' : c == '/' ? '_' : c;
    return out;
}

platform::crypto::P256PrivateKey newKey() { return *platform::crypto::P256PrivateKey::generate(); }

std::string isoNow(long offsetSeconds = 0) {
    std::time_t t = std::time(nullptr) + offsetSeconds;
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
    return text;
}

std::optional<Json> stringsBody(const Request& request, std::vector<std::string> keys) {
    Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object() || body.size() != keys.size()) return std::nullopt;
    for (const auto& key : keys)
        if (!body.contains(key) || !body[key].is_string()) return std::nullopt;
    return body;
}

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<const FakeWebService*, std::weak_ptr<FakeVaultService>>& registry() {
    static std::map<const FakeWebService*, std::weak_ptr<FakeVaultService>> services;
    return services;
}

// The recipients' key ids of a sealed blob's header; none when it is no blob.
std::optional<std::pair<std::string, std::set<std::string>>> readHeader(const std::string& blob) {
    if (blob.size() < 4) return std::nullopt;
    std::size_t n = 0;
    for (int i = 0; i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(blob[static_cast<std::size_t>(i)]);
    if (4 + n > blob.size()) return std::nullopt;
    Json header = Json::parse(blob.substr(4, n), nullptr, false);
    if (!header.is_object() || !header.contains("eventId") || !header["eventId"].is_string() ||
        !header.contains("recipients") || !header["recipients"].is_array())
        return std::nullopt;
    std::set<std::string> kids;
    for (const auto& r : header["recipients"])
        if (r.is_object() && r.contains("kid") && r["kid"].is_string()) kids.insert(r["kid"].get<std::string>());
    return std::make_pair(header["eventId"].get<std::string>(), kids);
}

}  // namespace

std::string vaultKeyID(const platform::Data& x963) { return base64url(platform::crypto::sha256(x963)).substr(0, 16); }

std::string vaultOrgID(const platform::Data& x963) {
    platform::Data labelled = platform::dataFrom("vestagon/org-id/v1/");
    labelled.insert(labelled.end(), x963.begin(), x963.end());
    return base64url(platform::crypto::sha256(labelled)).substr(0, 22);
}

void FakeVaultService::addOrganisation(std::string name, std::string code, bool full) {
    std::lock_guard lock(mutex_);
    Org org{"", std::move(name), std::move(code), full, newKey()};
    org.orgId = vaultOrgID(org.key.publicKey().x963());
    madeKeys_.push_back(org.key);
    orgs_.push_back(std::move(org));
}

bool FakeVaultService::finishSetup(const std::string& setupURL) {
    std::lock_guard lock(mutex_);
    auto hash = setupURL.find('#');
    if (!setupFragment_ || hash == std::string::npos || setupURL.substr(hash + 1) != *setupFragment_) return false;
    setupFragment_.reset();
    vaultKey_ = newKey();
    madeKeys_.push_back(*vaultKey_);
    return true;
}

void FakeVaultService::rotateVaultKey() {
    std::lock_guard lock(mutex_);
    vaultKey_ = newKey();
    madeKeys_.push_back(*vaultKey_);
}

void FakeVaultService::confirmJoin(const std::string& orgId) {
    std::lock_guard lock(mutex_);
    for (auto& org : orgs_)
        if (org.orgId == orgId && org.state == Org::State::pending) org.state = Org::State::joined;
}

void FakeVaultService::setMaxOrganisations(std::size_t count) {
    std::lock_guard lock(mutex_);
    maxOrganisations_ = count;
}

std::vector<FakeVaultService::Stored> FakeVaultService::stored() const {
    std::lock_guard lock(mutex_);
    return stored_;
}

std::string FakeVaultService::privateKeysJSON() const {
    std::lock_guard lock(mutex_);
    Json keys = Json::array();
    for (auto it = madeKeys_.rbegin(); it != madeKeys_.rend(); ++it)
        keys.push_back({{"d", base64url(it->rawRepresentation())}, {"x963", base64url(it->publicKey().x963())}});
    return Json{{"keys", keys}}.dump();
}

std::optional<std::string> FakeVaultService::currentVaultKeyId() const {
    std::lock_guard lock(mutex_);
    if (!vaultKey_) return std::nullopt;
    return vaultKeyID(vaultKey_->publicKey().x963());
}

std::string FakeVaultService::lastSetupFragment() const {
    std::lock_guard lock(mutex_);
    return lastFragment_;
}

std::vector<std::string> FakeVaultService::currentKeyIdsLocked() const {
    std::vector<std::string> ids;
    if (vaultKey_) ids.push_back(vaultKeyID(vaultKey_->publicKey().x963()));
    for (const auto& org : orgs_)
        if (org.state == Org::State::joined) ids.push_back(vaultKeyID(org.key.publicKey().x963()));
    return ids;
}

std::string FakeVaultService::keysJSON() const {
    std::lock_guard lock(mutex_);
    Json out = Json::object();
    if (vaultKey_) {
        const auto& x963 = vaultKey_->publicKey().x963();
        out["vault"] = {{"keyId", vaultKeyID(x963)}, {"publicKey", base64url(x963)}};
    }
    out["orgs"] = Json::array();
    out["pending"] = Json::array();
    for (const auto& org : orgs_) {
        const auto& x963 = org.key.publicKey().x963();
        if (org.state == Org::State::joined)
            out["orgs"].push_back({{"orgId", org.orgId},
                                   {"name", org.name},
                                   {"keyId", vaultKeyID(x963)},
                                   {"publicKey", base64url(x963)},
                                   {"joinedAt", isoNow()}});
        else if (org.state == Org::State::pending)
            out["pending"].push_back(
                {{"orgId", org.orgId}, {"name", org.name}, {"requestedAt", isoNow()}, {"expiresAt", isoNow(86'400)}});
    }
    out["retentionDays"] = 30;
    return out.dump();
}

int FakeVaultService::upload(const std::string& body) {
    if (body.size() > maxBlobBytes) return 413;
    auto header = readHeader(body);
    if (!header) return 400;
    std::lock_guard lock(mutex_);
    auto current = currentKeyIdsLocked();
    if (current.empty() || header->second != std::set<std::string>(current.begin(), current.end())) return 409;
    stored_.push_back({header->first, platform::Data(body.begin(), body.end())});
    return 200;
}

void FakeVaultService::deleteEvent(const std::string& eventId) {
    std::lock_guard lock(mutex_);
    std::erase_if(stored_, [&](const Stored& s) { return s.eventId == eventId; });
}

FakeVaultService::Found FakeVaultService::lookup(const std::string& code) const {
    std::lock_guard lock(mutex_);
    for (const auto& org : orgs_)
        if (org.code == code) return {200, Json{{"orgId", org.orgId}, {"name", org.name}}.dump()};
    return {404, R"({"error":"invalid_code"})"};
}

FakeVaultService::Found FakeVaultService::join(const std::string& code) {
    std::lock_guard lock(mutex_);
    auto org = std::find_if(orgs_.begin(), orgs_.end(), [&](const Org& o) { return o.code == code; });
    if (org == orgs_.end()) return {404, R"({"error":"invalid_code"})"};
    if (org->state == Org::State::joined)
        return {200, Json{{"orgId", org->orgId}, {"name", org->name}, {"status", "active"}}.dump()};
    if (org->full) return {409, R"({"error":"org_full"})"};
    auto taken = std::count_if(orgs_.begin(), orgs_.end(), [](const Org& o) { return o.state != Org::State::none; });
    if (org->state == Org::State::none && static_cast<std::size_t>(taken) >= maxOrganisations_)
        return {409, R"({"error":"too_many_orgs"})"};
    org->state = Org::State::pending;
    return {
        200,
        Json{{"orgId", org->orgId}, {"name", org->name}, {"status", "pending"}, {"expiresAt", isoNow(86'400)}}.dump()};
}

void FakeVaultService::leave(const std::string& orgId) {
    std::lock_guard lock(mutex_);
    for (auto& org : orgs_)
        if (org.orgId == orgId) org.state = Org::State::none;
}

std::string FakeVaultService::newSetupLink(const std::string& base) {
    auto fragment = platform::crypto::randomBytes(24);
    std::lock_guard lock(mutex_);
    setupFragment_ = fragment ? base64url(*fragment) : std::string("none");
    lastFragment_ = *setupFragment_;
    return base + "vault/setup#" + *setupFragment_;
}

void addVaultRoutes(FakeWebService& service) {
    auto vault = std::make_shared<FakeVaultService>();
    {
        std::lock_guard lock(registryMutex());
        registry()[&service] = vault;
    }
    FakeWebService* svc = &service;
    const std::vector<std::string> json = {"application/json"};
    service.addRoute(
        {"GET", "/api/vault/keys", true, {}, [vault](const Request&) { return Reply::json(200, vault->keysJSON()); }});
    service.addRoute({"POST", "/api/vault/upload", true, {"application/octet-stream"}, [vault](const Request& request) {
                          int status = vault->upload(request.body);
                          return Reply::json(status, status == 200 ? "{}" : "");
                      }});
    service.addRoute({"POST", "/api/vault/device-delete", true, json, [vault](const Request& request) {
                          auto body = stringsBody(request, {"eventId"});
                          if (!body) return Reply::error(400, "bad_request");
                          vault->deleteEvent((*body)["eventId"].get<std::string>());
                          return Reply::json(200, "{}");
                      }});
    service.addRoute({"POST", "/api/vault/org/lookup", true, json, [vault](const Request& request) {
                          auto body = stringsBody(request, {"code"});
                          if (!body) return Reply::error(400, "bad_request");
                          auto found = vault->lookup((*body)["code"].get<std::string>());
                          return Reply::json(found.status, found.body);
                      }});
    service.addRoute({"POST", "/api/vault/org/join", true, json, [vault](const Request& request) {
                          auto body = stringsBody(request, {"code", "deviceName"});
                          if (!body) return Reply::error(400, "bad_request");
                          auto found = vault->join((*body)["code"].get<std::string>());
                          return Reply::json(found.status, found.body);
                      }});
    service.addRoute({"POST", "/api/vault/org/leave", true, json, [vault](const Request& request) {
                          auto body = stringsBody(request, {"orgId"});
                          if (!body) return Reply::error(400, "bad_request");
                          vault->leave((*body)["orgId"].get<std::string>());
                          return Reply::json(200, "{}");
                      }});
    // The browser's side of a set-up: the page reads its fragment (which never reaches a server) and
    // posts it back; a matching one gives the vault its key pair.
    service.addRoute({"GET", "/vault/setup", false, {}, [](const Request&) {
                          return Reply{
                              200,
                              "<!doctype html><title>Vault set-up</title><p id=s>Setting up...</p><script>"
                              "fetch('/vault/setup/finish',{method:'POST',headers:{'Content-Type':'text/plain'},"
                              "body:location.hash.slice(1)}).then(r=>{document.getElementById('s').textContent="
                              "r.ok?'Your vault is set up. Go back to Vestagon.':'This set-up link has expired.';"
                              "if(r.ok)location.href='vestagon://vault-ready';});</script>",
                              "text/html",
                              {}};
                      }});
    service.addRoute({"POST", "/vault/setup/finish", false, {"text/plain"}, [vault, svc](const Request& request) {
                          bool done = vault->finishSetup(svc->baseURL() + "vault/setup#" + request.body);
                          return Reply::json(done ? 200 : 404, "{}");
                      }});
    service.addRoute({"POST", "/api/vault/setup-link", true, {}, [vault, svc](const Request& request) {
                          if (!request.body.empty()) return Reply::error(400, "bad_request");
                          return Reply::json(200, Json{{"url", vault->newSetupLink(svc->baseURL())}}.dump());
                      }});
}

std::shared_ptr<FakeVaultService> vaultServiceOf(const FakeWebService& service) {
    std::lock_guard lock(registryMutex());
    auto it = registry().find(&service);
    return it == registry().end() ? nullptr : it->second.lock();
}

}  // namespace testsupport
