#pragma once
// What the tray, the settings and the quit check read about updates: the version of an update that is
// available, whether it installs at the next screen lock, and a request to bring the update row into view.
// It also posts the update reminder notice, once per version across relaunches ("updateReminderVersion").
// Main actor only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Defaults.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/runtime/Published.h"

namespace vestagon {

/// Opens the program's page in the desktop's software centre.
inline constexpr const char* appStorePageURL = "appstream://com.quorix.vestagon";

class UpdateState : public platform::ObservableObject {
public:
    using Post = std::function<void(const std::string& title, const std::string& body)>;

    /// The reminder notice's request identifier; a newer reminder replaces a shown one.
    static constexpr const char* noticeIdentifier = "vestagon.update";
    static constexpr const char* reminderVersionKey = "updateReminderVersion";

    UpdateState(std::shared_ptr<platform::Defaults> defaults, Post post);

    /// The shared state over the standard defaults, posting through postUpdateNotice.
    static platform::SharedInstance<UpdateState> instance;
    static UpdateState& shared() { return instance.get(); }

    platform::Published<std::optional<std::string>> available{this, std::nullopt};
    platform::Published<bool> installsAtLock{this, false};
    platform::Published<bool> showRowRequested{this, false};

    /// Posts the reminder for `version` unless it was posted for that version last.
    void remind(const std::string& version);
    /// Every change of a field, as a signal (the tray rebuilds its menu).
    platform::Publisher<platform::Unit> changes() const { return objectWillChange.publisher(); }

    /// Posts the reminder notice at once through the current notification centre.
    static void postUpdateNotice(const std::string& title, const std::string& body);
    /// Takes a shown reminder notice off the screen.
    static void removeDeliveredNotice();
    /// The notice's user info is {"vestagon": "update"}.
    static bool isUpdateNotification(const platform::Json& userInfo);

private:
    std::shared_ptr<platform::Defaults> defaults_;
    Post post_;
};

}  // namespace vestagon
