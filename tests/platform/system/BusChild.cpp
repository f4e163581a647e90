// A test program that starts a private bus and a service on it, leaves both running, and ends as its
// argument says: "exit" (exit()), "terminate" (std::terminate()) or "kill" (SIGKILL to itself). Before, it
// prints the daemon's process id, the service's and the bus folder, one a line.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "tests/support/PrivateBus.h"

int main(int argc, char** argv) {
    const std::string how = argc > 1 ? argv[1] : "exit";
    auto* bus = new testsupport::PrivateBus();  // never deleted, as by a test whose tear-down never came
    pid_t service = bus->startService({"sleep", "600"});
    std::cout << bus->daemonPid() << "\n" << service << "\n" << bus->folder().string() << std::endl;
    if (how == "terminate") std::terminate();
    if (how == "kill") ::kill(::getpid(), SIGKILL);
    std::exit(3);
}
