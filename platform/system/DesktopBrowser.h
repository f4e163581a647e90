#pragma once
// The person's web browser, for a page the program opens: the commands in $BROWSER when it is set (the
// person's own choice for the session), else the default handler of the address's scheme as the desktop
// records it (asked of GIO in the handler lookup's process, HandlerLookup.h: the files GIO reads for it
// neither stall nor swell the program; it is waited for off the main actor). The browser is started
// with the address as one argument, never through a shell, and its output goes nowhere: a launcher that
// fails says so at length, and an address may carry a one-time secret after "#". Nothing here logs the
// address.
//
//     DesktopBrowser::open(url, [](bool started) {
//         if (!started) showSentence("Couldn't open your browser. Try again.");
//     });
//
// $BROWSER holds commands separated by ':', tried in turn until one starts. Each is split into words as a
// shell would split it (quotes, backslashes), and only then is the address put in: in place of each "%s",
// or as the last argument when there is none; "%%" is a literal "%".
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DesktopBrowser {
public:
    /// Told on the main actor whether a browser started.
    using Started = std::function<void(bool started)>;
    /// Starts the browser with `address` and tells `started` whether one started: at once for $BROWSER, else
    /// once the desktop's handler was looked up (at most its time limit later, the main actor free
    /// meanwhile). False when there is none, or when neither $BROWSER nor the desktop's handler could be
    /// started. Main actor.
    static void open(const std::string& address, Started started);

    /// The argument lists `browserVariable` (the value of $BROWSER) makes for `address`, in the order tried;
    /// a command that does not split into words is left out.
    static std::vector<std::vector<std::string>> commands(std::string_view browserVariable, const std::string& address);
};

}  // namespace platform
