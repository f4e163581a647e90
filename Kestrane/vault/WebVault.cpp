// The client's start from its saved state, the questions it answers, its reset, and the requests it sends.
#include "Kestrane/vault/WebVault.h"

#include "Kestrane/account/Account.h"
#include "Kestrane/account/ServiceEndpoint.h"
#include "Kestrane/vault/UploadDescription.h"
#include "Kestrane/vault/VaultProblems.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"
#include "platform/net/LiveURLSession.h"
#include "platform/system/WebAuthentication.h"

namespace vestagon {

using platform::Date;
using platform::DefaultsValue;

namespace {

constexpr double confirmationKept = 86'400;
constexpr double requestTimeout = 30;

std::map<std::string, Date> readDeleteMap(const platform::Defaults& defaults, std::string_view key) {
    std::map<std::string, Date> map;
    auto stored = defaults.dictionaryForKey(key);
    if (!stored) return map;
    for (const auto& [name, value] : *stored) {
        if (auto seconds = value.get<double>())
            map[name] = Date::fromSince1970(*seconds);
        else if (auto whole = value.get<std::int64_t>())
            map[name] = Date::fromSince1970(static_cast<double>(*whole));
    }
    return map;
}

DefaultsValue::Dictionary writeDeleteMap(const std::map<std::string, Date>& map) {
    DefaultsValue::Dictionary out;
    for (const auto& [name, date] : map) out.emplace(name, DefaultsValue(date.since1970()));
    return out;
}

}  // namespace

WebVault::Parts WebVault::liveParts() {
    Parts c;
    c.account = Account::instance.pointer();
    c.serviceURL = serviceBaseURL();
    c.defaults = platform::Defaults::standardShared();
    c.makeSession = [](platform::URLSessionConfiguration configuration,
                       std::weak_ptr<platform::URLSessionDelegate> delegate) -> std::shared_ptr<platform::URLSession> {
        return platform::LiveURLSession::make(std::move(configuration), std::move(delegate));
    };
    c.sharedSession = [] { return platform::URLSession::shared(); };
    c.blobFolder = platform::privateTemporaryFolder;
    c.encoder = PhotoShrinker::jpegEncoder();
    c.browser = platform::openInBrowser;
    return c;
}

std::shared_ptr<WebVault> WebVault::make(Parts parts) {
    auto vault = std::make_shared<WebVault>(std::move(parts));
    vault->start();
    return vault;
}

constinit platform::SharedInstance<WebVault> WebVault::instance{[] { return make(liveParts()); }};

WebVault::WebVault(Parts parts) : c_(std::move(parts)) {}

WebVault::~WebVault() = default;

void WebVault::start() {
    const platform::Defaults& d = *c_.defaults;
    wantsUploads.set(d.boolForKey("vault.on"));
    setupStarted.set(d.boolForKey("vault.setupStarted"));
    // Unreadable keys are left where they are: only an accepted fetch or the reset replaces them.
    if (auto data = d.dataForKey("vault.keys"))
        keys.set(Keys::read(std::string_view(reinterpret_cast<const char*>(data->data()), data->size())));
    pendingDeletes_ = readDeleteMap(d, "vault.pendingDeletes");
    const Date cutoff = Date::now().adding(-confirmationKept);
    for (const auto& [name, date] : readDeleteMap(d, "vault.deleted"))
        if (date > cutoff) deleted_.emplace(name, date);
    // Making the session at once lets completions of uploads from an earlier run come in.
    if (c_.account && c_.account->canUseService()) (void)session();
    if (c_.blobFolder)
        if (auto folder = c_.blobFolder()) UploadDescription::removeStaleBlobs(*folder, Date::now());
}

void WebVault::setWantsUploads(bool on) {
    wantsUploads.set(on);
    c_.defaults->setBool("vault.on", wantsUploads.get());
}

std::optional<WebVault::Keys> WebVault::currentKeys() const {
    if (!c_.account || !c_.account->canUseService()) return std::nullopt;
    const auto& cached = keys.get();
    if (!cached) return std::nullopt;
    auto email = c_.account->email();
    if (!email || cached->email != *email) return std::nullopt;
    return cached;
}

bool WebVault::isSetUp() const {
    auto current = currentKeys();
    return current && current->vault.has_value();
}

bool WebVault::isSaving() const {
    auto current = currentKeys();
    return current && current->vault && (wantsUploads.get() || !current->orgs.empty());
}

bool WebVault::shouldUpload() const {
    if (!c_.account || !c_.account->canUseService()) return false;
    auto current = currentKeys();
    if (!current) return wantsUploads.get();
    return (wantsUploads.get() && current->vault) || !current->orgs.empty();
}

std::optional<std::string> WebVault::sharedWithWords() const {
    std::vector<std::string> names;
    if (auto current = currentKeys())
        for (const auto& org : current->orgs) names.push_back(org.name);
    return VaultProblems::securityTeamsPhrase(names);
}

platform::URL WebVault::vaultPageURL() const { return c_.serviceURL.appendingPathComponent("vault"); }

void WebVault::reset() {
    auto tasks = session();
    tasks->getAllTasks([](const platform::URLTaskList& list) {
        for (const auto& task : list) task->cancel();
    });
    keys.set(std::nullopt);
    setWantsUploads(false);
    setupStarted.set(false);
    c_.defaults->setBool("vault.setupStarted", false);
    pendingDeletes_.clear();
    deleted_.clear();
    saveDeletes();
    c_.defaults->removeObjectForKey("vault.keys");
}

std::shared_ptr<platform::URLSession> WebVault::session() {
    if (!session_) {
        auto configuration = c_.sessionIdentifier ? platform::URLSessionConfiguration::background(*c_.sessionIdentifier)
                                                  : platform::URLSessionConfiguration::ephemeral();
        session_ = c_.makeSession(std::move(configuration), weak_from_this());
    }
    return session_;
}

void WebVault::saveDeletes() {
    c_.defaults->setObject("vault.pendingDeletes", DefaultsValue(writeDeleteMap(pendingDeletes_)));
    c_.defaults->setObject("vault.deleted", DefaultsValue(writeDeleteMap(deleted_)));
}

platform::URL WebVault::route(std::string_view path) const {
    return c_.serviceURL.appendingPathComponent("api/vault/" + std::string(path));
}

platform::URLRequest WebVault::vaultRequest(std::string_view path, const std::string& token, double timeout) const {
    platform::URLRequest request(route(path));
    request.timeoutInterval = timeout;
    request.setValue("Bearer " + token, "Authorization");
    return request;
}

platform::Async<WebVault::Answer> WebVault::send(platform::URLRequest request) {
    auto shared = c_.sharedSession();
    auto result = co_await shared->data(std::move(request));
    if (!result.response) co_return Answer{};
    co_return Answer{result.response->statusCode, std::move(result.data)};
}

platform::Async<std::string> WebVault::problemOf(Answer answer, std::optional<std::string> name) {
    auto reading = platform::onWorker([answer = std::move(answer), name = std::move(name)] {
        return VaultProblems::problemText(answer.status, answer.data, name);
    });
    auto problem = co_await reading;
    co_return problem;
}

platform::Async<WebVault::Answer> WebVault::postJSON(std::string method, std::string path,
                                                     std::optional<std::map<std::string, std::string>> body,
                                                     std::string token) {
    platform::URLRequest request = vaultRequest(path, token, requestTimeout);
    request.httpMethod = std::move(method);
    if (body) {
        platform::Json json = platform::Json::object();
        for (const auto& [name, value] : *body) json[name] = value;
        request.setValue("application/json", "Content-Type");
        request.httpBody = platform::dataFrom(json.dump(-1, ' ', false, platform::Json::error_handler_t::replace));
    }
    auto answer = co_await send(std::move(request));
    co_return answer;
}

}  // namespace vestagon
