#pragma once
// The link between this computer and the owner's other devices through the web service: the push
// registration of this computer's device token under a stable device id, its withdrawal at sign-out and
// deletion, the short notices this computer sends ("turned-on", "turned-off", "camera-off", unlocks), and the
// notices pushed from the other devices, kept newest first (at most 100) for the lists.
//
// Push sync is the delegate of the notification centre: while the program is the active application every
// notice is still shown (the update reminder without sound), and the other devices' pushes are merged. On Linux no
// device token ever comes (the live token source never delivers), so nothing is registered; notices are still sent and
// withdrawals still go.
//
//   PushSync::shared().start();                       // launch, before the feature flags
//
// One shared instance; tests make their own with make(). Main actor.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/account/CrossDeviceNotifying.h"
#include "Kestrane/account/OtherDeviceNotice.h"
#include "Kestrane/account/ServiceEndpoint.h"
#include "Kestrane/account/VaultAccount.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/runtime/Published.h"
#include "platform/system/RemoteNotifications.h"
#include "platform/system/UserNotifications.h"

namespace vestagon {

/// Bidirectional marks dropped; separators, control and format characters spaced; spaces folded and trimmed;
/// at most `limit` characters (at most 80). None when nothing is left.
std::optional<std::string> cleanPushField(const std::optional<std::string>& text, int limit);

class PushSync : public CrossDeviceNotifying,
                 public platform::UserNotificationCenterDelegate,
                 public platform::ObservableObject,
                 public std::enable_shared_from_this<PushSync> {
public:
    /// Sends one request and answers its HTTP status, 0 when none came.
    using Transport = std::function<platform::Async<int>(platform::URLRequest)>;

    struct Parts {
        std::shared_ptr<VaultAccount> account;
        platform::URL serviceURL;
        std::shared_ptr<platform::Defaults> defaults;
        std::function<bool()> otherDevicesOn;
        std::function<bool()> backstopOn;
        Transport transport;
        std::function<platform::Date()> now = [] { return platform::Date::now(); };
        platform::UserNotificationCenter* centre = nullptr;
        std::shared_ptr<platform::RemoteNotificationSource> tokens = nullptr;
        /// The signed-in e-mail, current value first.
        std::optional<platform::Publisher<std::optional<std::string>>> signedInEmail = std::nullopt;
        /// This computer's display name for the registration.
        std::function<std::string()> deviceName = nullptr;
        std::optional<std::string> fixedName = std::nullopt;
        std::string environment = "production";
        std::function<std::string()> timeZone = nullptr;
        /// The notice category registered after each sign-in.
        std::vector<platform::NotificationCategory> categories = {};
    };

    static std::shared_ptr<PushSync> make(Parts parts);
    static platform::SharedInstance<PushSync> instance;
    static PushSync& shared() { return instance.get(); }
    /// The shared account, the service base URL, the standard defaults, the feature flags' switches, the
    /// service transport, the user notification centre and the live token source; no categories.
    static Parts liveParts();

    platform::Published<std::vector<OtherDeviceNotice>> notices{this, {}};
    /// This computer's device token as lower-case hexadecimal, once the source delivered one.
    std::optional<std::string> token;

    /// Told the bearer token when the owner signs out (the check-in watch's signed-out check-in).
    std::function<void(const std::string&)> signingOut;
    /// The app shell: a clicked update reminder opens the main window and asks for the update row; a clicked
    /// other-device notice opens the unlocks.
    std::function<void()> openMainForUpdate;
    std::function<void()> openUnlocks;

    /// Once at launch: the notification delegate, the token request, the delivered notices, the sign-in
    /// subscription. A second call does nothing.
    void start();
    /// "push.deviceId" when it reads as a UUID (lower-cased), else a new lower-case UUID, stored.
    std::string deviceId();
    /// Registers the token when signed in and the registration is not current; the request's task, or an empty one.
    platform::Task<void> registerDevice(bool force);
    /// Drops the registration, authenticated with `bearer`.
    platform::Task<void> unregister(const std::string& bearer);
    platform::Task<void> send(const CrossDeviceNotice& notice) override;
    /// The token's bytes from the source: kept as hexadecimal, then registered unless current.
    void deliverToken(const platform::Data& bytes);

    void merge(const std::vector<OtherDeviceNotice>& incoming);
    std::vector<OtherDeviceNotice> visibleNotices() const;
    /// A list's clear action.
    void clearNotices();

    platform::PresentationOptions willPresent(const platform::DeliveredNotification& notification) override;
    void didReceive(const platform::DeliveredNotification& notification) override;

    static constexpr double registrationLifetime = 604'800;
    static constexpr std::size_t keptNotices = 100;

private:
    explicit PushSync(Parts parts);
    platform::Task<void> post(const std::string& route, const platform::Json& body, std::string bearer,
                              std::function<void(int)> done = nullptr);

    Parts parts_;
    bool registering_ = false;
    bool started_ = false;
    platform::AnyCancellable signIns_;
};

}  // namespace vestagon
