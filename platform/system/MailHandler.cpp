#include "platform/system/MailHandler.h"

#include "platform/system/HandlerLookup.h"

namespace platform {

bool MailHandler::isAvailable() { return HandlerLookup::ask({"has-handler", "mailto"}) == HandlerAnswer::yes; }

void MailHandler::open(const std::string& mailtoURL, std::function<void(bool started)> started) {
    HandlerLookup::open(mailtoURL, std::move(started));
}

}  // namespace platform
