#include "platform/system/AnswerNotice.h"

#include "platform/foundation/Logger.h"
#include "platform/runtime/Task.h"
#include "platform/system/NotificationPermission.h"

namespace platform {

namespace {

const Logger& log() {
    static const Logger logger("notices");
    return logger;
}

}  // namespace

void postAnswer(NotificationRequest request, std::function<void(const std::string& body)> inWindow) {
    if (!inWindow) {
        UserNotificationCenter::current().add(std::move(request));
        return;
    }
    spawn([request = std::move(request), inWindow = std::move(inWindow)]() mutable -> Async<void> {
        auto permission = makeNotificationPermission();
        auto asking = permission->authorizationStatus();
        if (co_await asking == NotificationAuthorization::authorized) {
            UserNotificationCenter::current().add(std::move(request));
        } else {
            log().notice("answer: no notification server; it is shown in a window");
            inWindow(request.content.body);
        }
    });
}

}  // namespace platform
