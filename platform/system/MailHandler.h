#pragma once
// The desktop's mail program, for a "mailto:" link: found and started through GIO (the default handler of
// the "mailto" scheme), which hands the link over as one argument, never through a shell.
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
