#pragma once
// The desktop's mail program, for a "mailto:" link: the default handler of the "mailto" scheme, found and
// started through GIO in the handler lookup's process (HandlerLookup.h), so that the files GIO reads for it
// neither stall nor swell the program; the caller waits at most its time limit. The link is handed over as
// one argument, never through a shell, and the mail program's output goes nowhere.
//
//     if (!MailHandler::open(url)) showCopyMode();   // no mail program, or it would not start
#include <string>

namespace platform {

class MailHandler {
public:
    /// True when a mail program is set up for "mailto:" links.
    static bool isAvailable();
    /// Starts the mail program with `mailtoURL`; true when it was started. False when there is none or the
    /// launch failed.
    static bool open(const std::string& mailtoURL);
};

}  // namespace platform
