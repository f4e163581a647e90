#pragma once
// The program's objects the advanced window, its panes and the history window read. The program's window
// makers fill it when a window is made and hand it down; the panes take what they use from it and reach for
// no shared instance themselves. Main actor.
#include <memory>

namespace platform {
class Defaults;
}

namespace vestagon {

class Account;
class AlertSender;
class AppearanceSetting;
class AlertWatch;
class CaptureSettings;
class FeatureFlags;
class KestraneStore;
class LiveTerms;
class PhotoCache;
class PushSync;
class UnlockLog;
class UpdateDriver;
class UpdateState;
class WatchList;
class WebVault;
class WhatsNewCenter;

struct AdvancedServices {
    std::shared_ptr<KestraneStore> store;
    std::shared_ptr<Account> account;
    std::shared_ptr<LiveTerms> terms;
    std::shared_ptr<WebVault> vault;
    std::shared_ptr<PushSync> push;
    std::shared_ptr<FeatureFlags> features;
    std::shared_ptr<WatchList> watchList;
    std::shared_ptr<UnlockLog> unlockLog;
    std::shared_ptr<UpdateState> updates;
    std::shared_ptr<platform::Defaults> defaults;
    /// None: no e-mail alerts can be sent.
    std::shared_ptr<AlertSender> alerts;
    /// None: there is no check-in watch.
    std::shared_ptr<AlertWatch> watch;
    /// None: updates are not checked from the dashboard.
    std::shared_ptr<UpdateDriver> updateDriver;
    // These live for the process.
    CaptureSettings* capture = nullptr;
    WhatsNewCenter* whatsNew = nullptr;
    AppearanceSetting* appearance = nullptr;
    PhotoCache* photos = nullptr;
};

}  // namespace vestagon
