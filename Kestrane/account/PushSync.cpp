// Push sync: the device id, the registration, withdrawal, the notices sent, and the other devices' notices.
#include "Kestrane/account/PushSync.h"

#include <algorithm>
#include <set>

#include "Kestrane/account/Account.h"
#include "Kestrane/account/AlertFields.h"
#include "Kestrane/account/ComputerDisplayName.h"
#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/account/ServiceRequests.h"
#include "Kestrane/account/WatchKind.h"
#include "Kestrane/capture/UnlockLocation.h"
#include "platform/foundation/ISO8601.h"
#include "platform/foundation/UUID.h"
#include "platform/net/URLSession.h"
#include "platform/runtime/After.h"

namespace vestagon {

namespace {

bool isUpdateReminder(const platform::Json& userInfo) {
    const platform::Json* part = platform::findMember(userInfo, "vestagon");
    return part && part->is_string() && part->get<std::string>() == "update";
}

std::string hex(const platform::Data& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xf];
    }
    return out;
}

}  // namespace

std::optional<std::string> cleanPushField(const std::optional<std::string>& text, int limit) {
    if (!text) return std::nullopt;
    // The alert field's cleaning keeps 80 characters; a shorter limit cuts that further.
    auto cleaned = cleanAlertField(*text);
    if (!cleaned) return std::nullopt;
    return firstCharacters(*cleaned, limit);
}

std::shared_ptr<PushSync> PushSync::make(Parts parts) {
    return std::shared_ptr<PushSync>(new PushSync(std::move(parts)));
}

PushSync::PushSync(Parts parts) : parts_(std::move(parts)) {
    if (!parts_.timeZone) parts_.timeZone = currentTimeZoneIdentifier;
    if (!parts_.deviceName) parts_.deviceName = [defaults = parts_.defaults] { return computerDisplayName(*defaults); };
    if (auto stored = parts_.defaults->dataForKey("push.otherDevices"))
        if (auto list = decodeNotices(*stored)) notices.set(std::move(*list));
}

PushSync::Parts PushSync::liveParts() {
    auto account = Account::instance.pointer();
    return Parts{.account = account,
                 .serviceURL = serviceBaseURL(),
                 .defaults = platform::Defaults::standardShared(),
                 .otherDevicesOn = [] { return FeatureFlags::shared().allows(DripFeature::otherDevices); },
                 .backstopOn = [] { return FeatureFlags::shared().allows(DripFeature::backstop); },
                 .transport = [](platform::URLRequest request) -> platform::Async<int> {
                     auto answer = co_await sendToService(std::move(request));
                     co_return answer ? answer->first : 0;
                 },
                 .centre = &platform::UserNotificationCenter::current(),
                 .tokens = platform::makeRemoteNotificationSource(),
                 .signedInEmail = account->signedInEmail()};
}

constinit platform::SharedInstance<PushSync> PushSync::instance{[] { return make(liveParts()); }};

void PushSync::start() {
    if (started_) return;
    started_ = true;
    std::weak_ptr<PushSync> weak = weak_from_this();
    if (parts_.centre) parts_.centre->setDelegate(std::weak_ptr<platform::UserNotificationCenterDelegate>(weak.lock()));
    if (parts_.tokens)
        parts_.tokens->registerForRemoteNotifications([weak](const platform::Data& bytes) {
            if (auto self = weak.lock()) self->deliverToken(bytes);
        });
    if (parts_.centre) {
        auto* centre = parts_.centre;
        platform::spawn([weak, centre]() -> platform::Async<void> {
            auto delivered = co_await centre->deliveredNotifications();
            std::vector<OtherDeviceNotice> read;
            for (const auto& n : delivered)
                if (auto notice = OtherDeviceNotice::read(n.content.userInfo, n.date)) read.push_back(*notice);
            if (auto self = weak.lock()) self->merge(read);
        });
    }
    if (parts_.signedInEmail)
        signIns_ = parts_.signedInEmail->removeDuplicates().dropFirst().sink(
            [weak](const std::optional<std::string>& email) {
                auto self = weak.lock();
                if (!self || !email) return;
                self->registerDevice(true);
                auto* centre = self->parts_.centre;
                if (!centre) return;
                auto categories = self->parts_.categories;
                platform::spawn([centre, categories]() -> platform::Async<void> {
                    centre->registerCategories(categories);
                    (void)co_await centre->requestAuthorization();  // the answer shows in the notice settings
                });
            });
}

std::string PushSync::deviceId() {
    if (auto stored = parts_.defaults->stringForKey("push.deviceId"))
        if (auto id = platform::UUID::parse(*stored)) return id->lowercased();
    std::string fresh = platform::UUID::random().lowercased();
    parts_.defaults->setString("push.deviceId", fresh);
    return fresh;
}

void PushSync::deliverToken(const platform::Data& bytes) {
    token = hex(bytes);
    registerDevice(false);
}

platform::Task<void> PushSync::registerDevice(bool force) {
    auto bearer = parts_.account->token();
    auto email = parts_.account->email();
    if (!parts_.account->canUseService() || !bearer || !email) return {};
    if (!token || registering_) return {};
    auto& d = *parts_.defaults;
    bool current = d.stringForKey("push.registeredToken") == token && d.stringForKey("push.registeredEmail") == email &&
                   !force && registrationLifetime > parts_.now().since1970() - d.doubleForKey("push.registeredAt");
    if (current) return {};
    registering_ = true;
    platform::Json body = platform::Json::object();
    body["deviceId"] = deviceId();
    body["token"] = *token;
    body["platform"] = "macos";
    body["env"] = parts_.environment;
    body["deviceName"] = parts_.fixedName ? *parts_.fixedName : parts_.deviceName();
    std::weak_ptr<PushSync> weak = weak_from_this();
    return post("register", body, *bearer, [weak, sentToken = *token, sentEmail = *email](int status) {
        auto self = weak.lock();
        if (!self) return;
        self->registering_ = false;
        if (status != 200) return;
        auto& defaults = *self->parts_.defaults;
        defaults.setString("push.registeredToken", sentToken);
        defaults.setString("push.registeredEmail", sentEmail);
        defaults.setDouble("push.registeredAt", self->parts_.now().since1970());
    });
}

platform::Task<void> PushSync::unregister(const std::string& bearer) {
    if (signingOut) signingOut(bearer);
    auto& d = *parts_.defaults;
    d.removeObjectForKey("push.registeredToken");
    d.removeObjectForKey("push.registeredEmail");
    d.removeObjectForKey("push.registeredAt");
    platform::Json body = platform::Json::object();
    body["deviceId"] = deviceId();
    return post("unregister", body, bearer);
}

platform::Task<void> PushSync::send(const CrossDeviceNotice& notice) {
    bool onOff = notice.kind == "turned-on" || notice.kind == "turned-off";
    auto bearer = parts_.account->token();
    bool allowed = !(onOff && !(parts_.otherDevicesOn && parts_.otherDevicesOn()));
    if (!allowed || !parts_.account->canUseService() || !bearer)
        return platform::spawn([]() -> platform::Async<void> { co_return; });
    platform::Json body = platform::Json::object();
    body["deviceId"] = deviceId();
    body["kind"] = notice.kind;
    body["at"] = platform::iso8601(notice.at);
    body["timeZone"] = parts_.timeZone();
    if (auto place = cleanPlaceText(notice.place)) body["place"] = *place;
    if (isWatchKindOnWire(notice.kind))
        if (auto name = cleanPushField(notice.targetName, 80)) body["targetName"] = *name;
    if (onOff)
        if (auto source = cleanPushField(notice.source, 20)) body["source"] = *source;
    return post("notify", body, *bearer);
}

platform::Task<void> PushSync::post(const std::string& route, const platform::Json& body, std::string bearer,
                                    std::function<void(int)> done) {
    platform::URLRequest request(serviceRoute(parts_.serviceURL, "api/push/" + route));
    request.httpMethod = "POST";
    request.timeoutInterval = 20;
    request.setValue("Bearer " + bearer, "Authorization");
    request.setValue("application/json", "Content-Type");
    request.httpBody = platform::dataFrom(platform::dump(body));
    platform::secureWipe(bearer);
    auto transport = parts_.transport;
    return platform::spawn(
        [transport, request = std::move(request), done = std::move(done)]() mutable -> platform::Async<void> {
            int status = co_await transport(std::move(request));
            if (done) done(status);
        });
}

void PushSync::merge(const std::vector<OtherDeviceNotice>& incoming) {
    std::vector<OtherDeviceNotice> list = notices.get();
    std::set<OtherDeviceNotice::Key> keys;
    for (const auto& n : list) keys.insert(n.key());
    for (const auto& n : incoming)
        if (keys.insert(n.key()).second) list.push_back(n);
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.at > b.at; });
    if (list.size() > keptNotices) list.resize(keptNotices);
    if (list == notices.get()) return;
    notices.set(list);
    parts_.defaults->setData("push.otherDevices", encodeNotices(list));
}

std::vector<OtherDeviceNotice> PushSync::visibleNotices() const {
    bool others = parts_.otherDevicesOn && parts_.otherDevicesOn();
    bool backstop = parts_.backstopOn && parts_.backstopOn();
    std::vector<OtherDeviceNotice> shown;
    for (const auto& n : notices.get()) {
        bool onOff = n.kind == "away-on" || n.kind == "turned-on" || n.kind == "turned-off";
        bool quiet = n.kind == "went-quiet" || n.kind == "reset";
        if (!others && onOff) continue;
        if (!others && quiet && !backstop) continue;
        shown.push_back(n);
    }
    return shown;
}

void PushSync::clearNotices() {
    notices.set({});
    parts_.defaults->removeObjectForKey("push.otherDevices");
}

platform::PresentationOptions PushSync::willPresent(const platform::DeliveredNotification& notification) {
    const auto& info = notification.content.userInfo;
    if (isUpdateReminder(info)) return {true, true, false};
    // The program's own notices (an unlock, the answer to an update check) are shown too: choosing a tray item
    // makes the program active, and no window repeats what they say.
    if (!isOtherDeviceNotice(info)) return {true, true, true};
    if (auto notice = OtherDeviceNotice::read(info, notification.date)) {
        platform::spawnWeakly(shared_from_this(), [n = *notice](PushSync& s) { s.merge({n}); });
    }
    return {true, true, true};
}

void PushSync::didReceive(const platform::DeliveredNotification& notification) {
    const auto& info = notification.content.userInfo;
    if (isUpdateReminder(info)) {
        platform::spawnWeakly(shared_from_this(), [](PushSync& s) {
            if (s.openMainForUpdate) s.openMainForUpdate();
        });
        return;
    }
    auto notice = OtherDeviceNotice::read(info, notification.date);
    if (!notice) return;
    platform::spawnWeakly(shared_from_this(), [n = *notice](PushSync& s) {
        s.merge({n});
        if (s.openUnlocks) s.openUnlocks();
    });
}

}  // namespace vestagon
