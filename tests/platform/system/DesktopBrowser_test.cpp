// $BROWSER's commands: tried in turn, split into words as a shell would split them, and only then given the
// address, in place of each "%s" or as the last argument; "%%" is a literal "%".
#include "platform/system/DesktopBrowser.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Commands = std::vector<std::vector<std::string>>;

TEST(DesktopBrowserTest, BrowserVariableTable) {
    const std::string a = "https://vestagon.app/setup#secret";
    struct Case {
        const char* name;
        std::string variable;
        std::string address;
        Commands commands;
    };
    const Case cases[] = {
        {"no placeholder: the address goes last", "firefox", a, {{"firefox", a}}},
        {"the placeholder takes the address", "firefox %s", a, {{"firefox", a}}},
        {"inside a word", "browser --url=%s --new", a, {{"browser", "--url=" + a, "--new"}}},
        {"each placeholder", "x %s %s", a, {{"x", a, a}}},
        {"a doubled % is one", "echo 100%% %s", a, {{"echo", "100%", a}}},
        {"a doubled % alone places nothing", "echo 100%%", a, {{"echo", "100%", a}}},
        {"other % stays", "x %u %", a, {{"x", "%u", "%", a}}},
        {"commands in turn, empty ones skipped", ":firefox %s::lynx", a, {{"firefox", a}, {"lynx", a}}},
        {"quoted words stay whole", "'/opt/My Browser/run' -- \"%s\"", a, {{"/opt/My Browser/run", "--", a}}},
        {"a command that does not split is left out", "'unclosed %s:lynx", a, {{"lynx", a}}},
        {"the address is put in after the split, never read as words or placeholders",
         "open %s",
         "http://x/a b'c\"$(touch /tmp/no);%s%%",
         {{"open", "http://x/a b'c\"$(touch /tmp/no);%s%%"}}},
        {"nothing set", "", a, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopBrowser::commands(c.variable, c.address), c.commands) << c.name;
}

}  // namespace
}  // namespace platform
