#include "platform/system/MailHandler.h"

#include "platform/system/HandlerLookup.h"

namespace platform {

bool MailHandler::isAvailable() { return HandlerLookup::ask({"has-handler", "mailto"}) == HandlerAnswer::yes; }

bool MailHandler::open(const std::string& mailtoURL) { return HandlerLookup::open(mailtoURL); }

}  // namespace platform
