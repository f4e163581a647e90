#pragma once
// The person's web browser, for a page the program opens: the command in $BROWSER when it is set (the
// person's own choice for the session), else the default handler of the address's scheme as the desktop
// records it (through GIO). The browser is started with the address
// as one argument, never through a shell, and its output goes nowhere: a launcher that fails says so at
// length, and an address may carry a one-time secret after "#". Nothing here logs the address.
//
//     if (!DesktopBrowser::open(url)) showSentence("Couldn't open your browser. Try again.");
#include <string>

namespace platform {

class DesktopBrowser {
public:
    /// Starts the browser with `address`; true when one was started. False when there is none, or when
    /// neither $BROWSER nor the desktop's handler could be started.
    static bool open(const std::string& address);
};

}  // namespace platform
