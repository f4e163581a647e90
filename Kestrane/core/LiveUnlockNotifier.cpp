#include "Kestrane/core/LiveUnlockNotifier.h"

#include "Kestrane/core/UnlockWording.h"
#include "platform/foundation/UUID.h"

namespace vestagon {

const platform::NotificationCategory& unlockCategory() {
    static const platform::NotificationCategory category{"unlock", "Unlock alert"};
    return category;
}

platform::Async<void> LiveUnlockNotifier::requestPermission() {
    centre_.registerCategories({unlockCategory()});
    co_await centre_.requestAuthorization();  // the answer does not matter: asked again at the next turn-on
}

void LiveUnlockNotifier::notifyUnlocked(platform::Date at, std::int64_t wrongPINs, std::int64_t wrongAnswers) {
    post(unlockedNoticeTitle(), at, wrongPINs, wrongAnswers);
}

void LiveUnlockNotifier::notifyOpened(const std::string& kind, const std::string& name, platform::Date at,
                                      std::int64_t wrongPINs, std::int64_t wrongAnswers) {
    post(openedNoticeTitle(kind, name), at, wrongPINs, wrongAnswers);
}

void LiveUnlockNotifier::post(std::string title, platform::Date at, std::int64_t wrongPINs, std::int64_t wrongAnswers) {
    centre_.registerCategories({unlockCategory()});
    platform::NotificationRequest request;
    request.identifier = platform::UUID::random().uuidString();
    request.content.title = std::move(title);
    request.content.body = noticeBody(at, wrongPINs, wrongAnswers);
    request.content.defaultSound = true;
    request.content.categoryIdentifier = unlockCategory().identifier;
    request.content.threadIdentifier = "unlocks";
    request.content.relevanceScore = 1.0;
    request.triggerSeconds = 2.0;
    centre_.add(std::move(request));
}

}  // namespace vestagon
