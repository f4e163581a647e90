#pragma once
// The desktop's mail program, for a "mailto:" link: the default handler of the "mailto" scheme, found and
// started through GIO in the handler lookup's process (HandlerLookup.h), so that the files GIO reads for it
// neither stall nor swell the program; the opener waits for it off the main actor, isAvailable() at most its
// time limit. The link is handed over as one argument, never through a shell, and the mail program's output
// goes nowhere.
//
//     MailHandler::open(url, [](bool started) { if (!started) showCopyMode(); });   // none, or it would not start
#include <functional>
#include <string>

namespace platform {

class MailHandler {
public:
    /// True when a mail program is set up for "mailto:" links.
    static bool isAvailable();
    /// Starts the mail program with `mailtoURL` and tells `started` on the main actor whether it was started:
    /// false when there is none or the launch failed. Main actor.
    static void open(const std::string& mailtoURL, std::function<void(bool started)> started);
};

}  // namespace platform
