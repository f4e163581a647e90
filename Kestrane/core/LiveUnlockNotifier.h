#pragma once
// The local unlock notices, posted through the desktop's notification centre and worded by
// Kestrane/core/UnlockWording.h.
#include <cstdint>
#include <string>

#include "Kestrane/core/OpenedNotifying.h"
#include "Kestrane/core/UnlockNotifying.h"
#include "platform/system/UserNotifications.h"

namespace vestagon {

/// The one category of unlock notices: "unlock", shown as "Unlock alert" where previews are hidden.
const platform::NotificationCategory& unlockCategory();

class LiveUnlockNotifier final : public UnlockNotifying, public OpenedNotifying {
public:
    /// Posts through `centre` (the desktop's centre by default).
    explicit LiveUnlockNotifier(platform::UserNotificationCenter& centre = platform::UserNotificationCenter::current())
        : centre_(centre) {}

    platform::Async<void> requestPermission() override;
    void notifyUnlocked(platform::Date at, std::int64_t wrongPINs, std::int64_t wrongAnswers) override;
    void notifyOpened(const std::string& kind, const std::string& name, platform::Date at, std::int64_t wrongPINs,
                      std::int64_t wrongAnswers) override;

private:
    void post(std::string title, platform::Date at, std::int64_t wrongPINs, std::int64_t wrongAnswers);

    platform::UserNotificationCenter& centre_;
};

}  // namespace vestagon
