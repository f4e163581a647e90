#pragma once
// How a child process ended, and how its main thread spent its life: on a CPU, waiting for one, or asleep
// (waiting on something: a reply, a lock, the disk, a thread of its own). On a loaded machine the wait for a
// CPU grows with the load while the time asleep stays near what the program's own waits make it, so a bound
// on the time asleep catches a program that waits on something, where a bound on its whole time would only
// catch a busy machine.
//
//   pid_t pid = processes.spawn({program, link}, log);
//   auto end = testsupport::childEnd(pid, 240);             // none: it still runs
//   EXPECT_LT(end->asleep(), 20) << end->figures();
//
// The figures come from the kernel's scheduler statistics of the ended child, read before it is reaped.
#include <sys/types.h>

#include <optional>
#include <string>

namespace testsupport {

struct ChildEnd {
    int status = 0;  // as waitpid() gives it
    /// From its start to its end.
    double seconds = 0;
    double onCpu = 0;
    double waitingForCpu = 0;

    /// Its exit code; 128 plus the signal's number when a signal ended it.
    int code() const;
    /// The rest of its life: its main thread waited on something other than a CPU.
    double asleep() const;
    /// "25.3 s: 3.1 s on a CPU, 20.9 s waiting for one, 1.3 s asleep".
    std::string figures() const;
};

/// Waits up to `seconds` (0: only looks) for the child `pid` to end, then reads its figures and reaps it. None
/// while it runs, or when it is not a child that is still to be reaped. The figures hold only when this was
/// waiting as it ended: a child found ended long before seems to have slept since.
std::optional<ChildEnd> childEnd(pid_t pid, double seconds = 0);

/// True while the child `pid` runs. One that ended stays to be reaped.
bool runs(pid_t pid);

}  // namespace testsupport
