#pragma once
// The web vault client: what this computer knows of the owner's vault (the keys last fetched, the save
// switch, a set-up waiting in the browser), the questions the rest of the program asks (set up, saving,
// should this unlock's photos go up, shared with whom), the uploads in the background session
// "vestagon.vault", the withdrawal of confirmed unlocks, the organisation requests and the set-up link.
//
// One shared client lives for the process (shared()); tests make their own over fakes (make()). It holds
// no private key. Its one secret is the account's bearer token, read just before each request and never
// kept, logged or written; the set-up address carries a one-time secret and is never logged either.
//
// Everything runs on the main actor, the upload session's completions included; only the preparation of
// an upload (re-encoding, sealing, writing the blob) runs on the worker pool. One keys fetch and one flush
// of deletes run at a time (keysTask, deleting); there are no locks.
//
// Roads: WebVaultKeysRefresh.cpp (keys), WebVaultUploads.cpp, WebVaultDeletes.cpp,
// WebVaultOrganisations.cpp, WebVaultSetup.cpp.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Kestrane/account/ServiceEndpoint.h"
#include "Kestrane/account/VaultAccount.h"
#include "Kestrane/vault/PhotoShrinker.h"
#include "Kestrane/vault/VaultUploading.h"
#include "Kestrane/vault/WebVaultKeys.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/net/URLSession.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"

namespace vestagon {

class WebVault final : public VaultUploading,
                       public platform::URLSessionDelegate,
                       public platform::ObservableObject,
                       public std::enable_shared_from_this<WebVault> {
public:
    using Keys = WebVaultKeys;
    using PhotoKey = WebVaultPhotoKey;
    using Result = WebVaultResult;
    using Upload = WebVaultUpload;
    using SessionMaker = std::function<std::shared_ptr<platform::URLSession>(
        platform::URLSessionConfiguration, std::weak_ptr<platform::URLSessionDelegate>)>;

    /// The organisation an invite code names.
    struct OrgPreview {
        std::string orgId;
        std::string name;
        std::string code;  // cleaned

        bool operator==(const OrgPreview&) const = default;
    };
    /// The service's answer to a join; status "active": already shared, else a link was e-mailed.
    struct JoinReply {
        std::string orgId;
        std::string name;
        std::optional<std::string> status;
        std::optional<std::string> expiresAt;

        bool operator==(const JoinReply&) const = default;
    };
    /// What a JSON request got: the HTTP status (0 without an HTTP answer) and the body.
    struct Answer {
        int status = 0;
        std::optional<platform::Data> data;
    };

    struct Parts {
        std::shared_ptr<VaultAccount> account;
        platform::URL serviceURL = *platform::URL::parse(productSite);
        std::shared_ptr<platform::Defaults> defaults;
        /// None: the upload session is ephemeral.
        std::optional<std::string> sessionIdentifier = std::string("vestagon.vault");
        /// Makes the upload session (live: LiveURLSession::make).
        SessionMaker makeSession;
        /// The session of every other request (live: the process's shared session).
        std::function<std::shared_ptr<platform::URLSession>()> sharedSession;
        /// Where blob files go (live: the private temporary folder, 0700); none: it can't be had.
        std::function<std::optional<std::filesystem::path>()> blobFolder;
        PhotoShrinker::Encoder encoder;
        /// Opens the set-up address when openURL is not set, and tells whether it did (live: the default
        /// browser).
        std::function<void(const platform::URL&, std::function<void(bool started)>)> browser;
    };

    /// The live parts: the shared account, the service's base URL, the standard defaults.
    static Parts liveParts();
    /// A client started from its saved state (see start()).
    static std::shared_ptr<WebVault> make(Parts parts);
    /// The one client of the process, made on first use over live().
    static platform::SharedInstance<WebVault> instance;
    static WebVault& shared() { return instance.get(); }

    explicit WebVault(Parts parts);
    ~WebVault() override;

    // Published state. Write wantsUploads through setWantsUploads, which stores it.
    platform::Published<bool> wantsUploads{this, false};
    platform::Published<std::optional<Keys>> keys{this, std::nullopt};
    platform::Published<bool> setupStarted{this, false};
    /// Opens the set-up address in place of the browser; its answer says whether it opened.
    std::function<bool(const platform::URL&)> openURL;

    void setWantsUploads(bool on);

    // Derived on every question.
    /// The keys, when they were fetched for the account signed in now (e-mail compared exactly).
    std::optional<Keys> currentKeys() const;
    bool isSetUp() const;
    bool isSaving() const override;
    bool shouldUpload() const override;
    /// "A's security team", ...; none when the current keys list no organisation.
    std::optional<std::string> sharedWithWords() const;
    const platform::URL& serviceURL() const { return c_.serviceURL; }
    /// The service's vault page.
    platform::URL vaultPageURL() const;

    /// Forgets everything after the account was deleted: tasks cancelled, keys, switch, set-up and deletes.
    void reset();

    // Keys (WebVaultKeysRefresh.cpp).
    /// Fetches when forced, when a set-up waits, or when the keys are due; one fetch at a time, shared.
    /// The sentence to show, or none.
    platform::Async<std::optional<std::string>> refreshKeys(bool force);
    /// Makes the cached keys due for the next unforced refresh.
    void markKeysStale();
    platform::Async<void> refreshKeysIfDue() override;

    // Uploads (WebVaultUploads.cpp).
    platform::Task<void> upload(std::vector<Upload> uploads) override;
    platform::Async<std::set<PhotoKey>> uploadsUnderWay() override;
    void deliverUndelivered() override;
    void urlSessionTaskDidComplete(platform::URLSession& session, platform::URLSessionTask& task,
                                   const std::optional<platform::URLError>& error) override;
    static Result resultForStatus(int status);

    // Deletions (WebVaultDeletes.cpp).
    void deleteEvent(const platform::UUID& id) override;
    platform::Async<void> flushDeletes();
    const std::map<std::string, platform::Date>& pendingDeletes() const { return pendingDeletes_; }
    const std::map<std::string, platform::Date>& deleted() const { return deleted_; }

    // Organisations (WebVaultOrganisations.cpp).
    platform::Async<std::pair<std::optional<OrgPreview>, std::optional<std::string>>> lookup(std::string code);
    platform::Async<std::pair<std::optional<JoinReply>, std::optional<std::string>>> join(std::string name,
                                                                                          std::string code,
                                                                                          std::string deviceName);
    platform::Async<std::optional<std::string>> leave(std::string orgId);
    /// Upper-cased (full Unicode case mapping), then only Unicode letters and numbers kept.
    static std::string cleanInviteCode(std::string_view code);

    // Set-up (WebVaultSetup.cpp).
    /// Asks for a set-up address and opens it in the browser; the sentence to show, or none.
    platform::Async<std::optional<std::string>> requestSetupLink();
    /// The address is the service's "/vault/setup" page with a fragment, over https or loopback, with no user
    /// or password, backslash or escape in its path.
    bool acceptsSetupLink(std::string_view link) const;
    /// The parsed address to open, when it is accepted.
    std::optional<platform::URL> setupAddress(std::string_view link) const;
    platform::Async<std::optional<std::string>> refreshKeysNow();

    /// The JSON POST of the vault routes ("api/vault/" + route), bearer `token`; never fails, status 0 instead.
    platform::Async<Answer> postJSON(std::string method, std::string route,
                                     std::optional<std::map<std::string, std::string>> body, std::string token);
    /// Writes "vault.pendingDeletes" and "vault.deleted" from memory.
    void saveDeletes();
    /// The background upload session, made on first use.
    std::shared_ptr<platform::URLSession> session();

private:
    enum class Prepared { ready, unusable, notWritten };
    struct Preparation {
        Prepared outcome = Prepared::unusable;
        std::filesystem::path file;
        std::size_t bytes = 0;  // the sealed blob's size
    };

    void start();
    platform::URL route(std::string_view path) const;
    platform::URLRequest vaultRequest(std::string_view path, const std::string& token, double timeout) const;
    platform::Async<Answer> send(platform::URLRequest request);
    /// The sentence for a failed answer (VaultProblems::problemText), read off the main thread: however large
    /// the service's answer, no unlock waits behind its parse.
    static platform::Async<std::string> problemOf(Answer answer, std::optional<std::string> name = std::nullopt);

    platform::Async<std::optional<std::string>> fetchKeys();
    void storeKeys(const Keys& record);

    static platform::Async<void> runBatch(std::shared_ptr<WebVault> self, std::vector<Upload> uploads);
    static Preparation prepareUpload(const Upload& upload, const std::vector<platform::Data>& recipients,
                                     const std::optional<std::filesystem::path>& folder,
                                     const PhotoShrinker::Encoder& encode);
    void startUpload(const PhotoKey& key, const Preparation& prepared, const std::string& token);
    /// How long an upload of `bytes` may take in all: enough for a slow line, no longer than that, so that an
    /// answer that trickles does not hold the upload (and its descriptor) for half an hour.
    static double wholeTimeoutFor(std::size_t bytes);
    void finishUpload(const PhotoKey& key, Result result);
    void deliver(const PhotoKey& key, Result result);
    void reportAll(const std::vector<Upload>& uploads, Result result);
    void rearmDelete(const platform::UUID& event);

    Parts c_;
    std::vector<std::pair<PhotoKey, Result>> undelivered_;
    std::optional<platform::Task<std::optional<std::string>>> keysTask_;
    bool deleting_ = false;
    std::map<std::string, platform::Date> pendingDeletes_;
    std::map<std::string, platform::Date> deleted_;
    std::shared_ptr<platform::URLSession> session_;
};

}  // namespace vestagon
