// The loopback service's account routes.
#include "tests/support/FakeWebServiceAccountRoutes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <set>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/security/Crypto.h"

namespace testsupport {

namespace {

using Json = nlohmann::json;
using Reply = FakeWebService::Reply;
using Request = FakeWebService::Request;

const std::vector<std::string> termsFields = {"acceptedAt", "termsVersion", "timeZone"};

/// The body's object when its keys are exactly `own` plus `extra`, all strings; none otherwise.
std::optional<Json> exactBody(const Request& request, std::vector<std::string> keys) {
    Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object() || body.size() != keys.size()) return std::nullopt;
    for (const auto& key : keys)
        if (!body.contains(key) || !body[key].is_string()) return std::nullopt;
    return body;
}

std::vector<std::string> withTerms(std::vector<std::string> own) {
    own.insert(own.end(), termsFields.begin(), termsFields.end());
    return own;
}

std::string base64url(const platform::Data& bytes) {
    std::string text = platform::base64Encode(bytes), out;
    for (char c : text)
        if (c != '=') out += c == '+' ? '-' : c == '/' ? '_' : c;
    return out;
}

std::string formValue(const std::string& body, const std::string& name) {
    std::size_t at = 0;
    while (at <= body.size()) {
        auto end = body.find('&', at);
        std::string pair = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (pair.rfind(name + "=", 0) == 0) {
            std::string raw = pair.substr(name.size() + 1), out;
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '%' && i + 2 < raw.size()) {
                    out += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    out += raw[i];
                }
            }
            return out;
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return {};
}

}  // namespace

std::string signInLinkFor(const FakeWebService::Request& verifyStart) {
    Json body = Json::parse(verifyStart.body, nullptr, false);
    std::string state = body.is_object() && body.contains("state") && body["state"].is_string()
                            ? body["state"].get<std::string>()
                            : "";
    return "vestagon://signed-in?t=link-" + state + "&s=" + state;
}

std::string googleCodeFor(const std::string& challenge) { return "code-" + challenge; }

void addAccountRoutes(FakeWebService& service) {
    FakeWebService* svc = &service;
    auto counter = std::make_shared<std::atomic<int>>(0);
    const std::vector<std::string> json = {"application/json"};

    auto signIn = [svc, counter](std::string provider, std::string email) {
        std::string token = provider + "-session-" + std::to_string(++*counter);
        svc->addSession(token, email);
        return Reply::json(200, Json{{"token", token}, {"email", email}, {"provider", provider}}.dump());
    };
    service.addRoute({"POST", "/api/auth/apple", false, json, [signIn](const Request& r) {
                          if (!exactBody(r, withTerms({"identityToken", "authorizationCode", "nonce"})))
                              return Reply::error(400, "bad_body");
                          return signIn("apple", "apple-owner@example.com");
                      }});
    service.addRoute({"POST", "/api/auth/google", false, json, [signIn](const Request& r) {
                          auto body = exactBody(r, withTerms({"idToken"}));
                          if (!body) return Reply::error(400, "bad_body");
                          if ((*body)["idToken"].get<std::string>().rfind("google-id-", 0) != 0)
                              return Reply::error(401, "bad_token");
                          return signIn("google", "google-owner@example.com");
                      }});
    service.addRoute({"POST", "/api/verify-start", false, json, [svc](const Request& r) {
                          auto body = exactBody(r, withTerms({"email", "state"}));
                          if (!body) return Reply::error(400, "bad_body");
                          std::string email = (*body)["email"];
                          if (email.find('@') == std::string::npos) return Reply::error(400, "bad_email");
                          svc->addSession("link-" + (*body)["state"].get<std::string>(), email);
                          return Reply::json(200, "{}");
                      }});
    service.addRoute({"POST", "/api/account/delete", false, json, [svc](const Request& r) {
                          auto body = exactBody(r, {"token"});
                          if (!body) return Reply::error(400, "bad_body");
                          svc->removeSession((*body)["token"].get<std::string>());
                          return Reply::json(200, "{}");
                      }});
    service.addRoute({"GET", "/api/terms", false, {}, [](const Request&) {
                          return Reply::json(200, Json{{"version", "2026-10-07.2"},
                                                       {"terms", "https://vestagon.app/terms"},
                                                       {"privacy", "https://vestagon.app/privacy"},
                                                       {"minimumBuild", {{"macos", 1}}}}
                                                      .dump());
                      }});
    service.addRoute({"GET", "/api/features", false, {}, [svc](const Request& r) {
                          auto token = r.bearerToken();
                          bool known = token && svc->hasSession(*token);
                          Json on = Json::object();
                          for (const char* f : {"watched", "tripwires", "backstop", "otherDevices"}) on[f] = known;
                          return Reply::json(200, Json{{"features", on}}.dump());
                      }});
    const std::pair<const char*, std::vector<std::string>> push[] = {
        {"/api/push/register", {"deviceId", "token", "platform", "env", "deviceName"}},
        {"/api/push/unregister", {"deviceId"}},
        {"/api/push/notify", {}},
    };
    for (const auto& [path, keys] : push)
        service.addRoute({"POST", path, true, json, [keys = keys](const Request& r) {
                              if (!keys.empty() && !exactBody(r, keys)) return Reply::error(400, "bad_body");
                              return Reply::json(200, "{}");
                          }});
    service.addRoute({"POST", "/token", false, {"application/x-www-form-urlencoded"}, [](const Request& r) {
                          std::string code = formValue(r.body, "code");
                          std::string verifier = formValue(r.body, "code_verifier");
                          if (code.rfind("code-", 0) != 0 || formValue(r.body, "grant_type") != "authorization_code")
                              return Reply::json(400, R"({"error":"invalid_grant"})");
                          if (base64url(platform::crypto::sha256(verifier)) != code.substr(5))
                              return Reply::json(400, R"({"error":"invalid_grant","error_description":"verifier"})");
                          return Reply::json(
                              200, Json{{"id_token", "google-id-" + code.substr(5, 8)}, {"access_token", "a"}}.dump());
                      }});
}

}  // namespace testsupport
