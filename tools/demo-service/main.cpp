// Runs the loopback web service until interrupted, and prints each request's method and path (never its
// headers: they carry bearer tokens). For an e-mail sign-in it also prints the link the mail would have
// carried, which is the one way to finish that sign-in here.
//
//   vestagon-demo-service [--port N]      (default 8089; 0 picks a free port)
//
// Point the program at it with the Info file's "AlertsBaseURL" set to the address it prints.
//
// The web vault's key pairs are made fresh at each start (one demo organisation, code "DEMO1234CODE", and
// the owner's vault key once a set-up is finished in the browser). Their private halves go to a file only
// this user can read, whose path is printed, so that uploaded blobs can be opened while it runs; the file is
// removed when it stops (Ctrl-C, SIGTERM, or the terminal closing).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <cstdlib>
#include <string>

#include "tests/support/FakeWebService.h"
#include "tests/support/FakeWebServiceAccountRoutes.h"
#include "tests/support/FakeWebServiceVaultRoutes.h"

namespace {

// A new file only this user can read and write: in the runtime folder when there is one.
std::string makeKeysFile() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string pattern = std::string(runtime && *runtime == '/' ? runtime : "/tmp") +
                          "/vestagon-demo-vault-keys-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return {};
    ::fchmod(fd, 0600);
    ::close(fd);
    return pattern;
}

bool writeKeysFile(const std::string& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 8089;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            std::string_view value = argv[++i];
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (ec != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535) {
                std::fprintf(stderr, "demo service: not a port: %s\n", argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: %s [--port N]\n", argv[0]);
            return 2;
        }
    }

    // Taken by sigtimedwait below rather than by a handler; blocked before the server's threads start.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    testsupport::FakeWebService service;
    service.addStandardRoutes();
    if (!service.start(port)) {
        std::fprintf(stderr, "demo service: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("demo service on %s\n", service.baseURL().c_str());
    auto vault = testsupport::vaultServiceOf(service);
    vault->addOrganisation("Demo Security", "DEMO1234CODE");
    const std::string keysFile = makeKeysFile();
    std::string keysWritten;
    if (keysFile.empty())
        std::fprintf(stderr, "demo service: no file for the vault's private keys\n");
    else
        std::printf("vault private keys in %s\n", keysFile.c_str());
    std::fflush(stdout);

    std::size_t printed = 0;
    for (;;) {
        timespec tick{0, 200'000'000};
        int signal = sigtimedwait(&stopSignals, nullptr, &tick);
        auto requests = service.requests();
        for (; printed < requests.size(); ++printed) {
            const auto& request = requests[printed];
            const bool signIn = request.method == "POST" && request.path == "/api/verify-start";
            // A sign-in's line waits for its answer (a moment), so that only a link the service took is shown.
            if (signIn && !request.answered &&
                std::chrono::steady_clock::now() - request.receivedAt < std::chrono::seconds(5))
                break;
            std::printf("%s %s\n", request.method.c_str(), request.path.c_str());
            if (signIn && request.answered == 200)
                std::printf("  the e-mail's sign-in link (open it: gio open '%s')\n",
                            testsupport::signInLinkFor(request).c_str());
        }
        std::fflush(stdout);
        if (std::string keys = vault->privateKeysJSON(); !keysFile.empty() && keys != keysWritten)
            if (writeKeysFile(keysFile, keys)) keysWritten = keys;
        if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP) break;
    }
    service.stop();
    // Nothing is kept once the service stops: the keys would open blobs no running service holds.
    if (!keysFile.empty() && ::unlink(keysFile.c_str()) != 0)
        std::fprintf(stderr, "demo service: %s not removed: %s\n", keysFile.c_str(), std::strerror(errno));
    return 0;
}
