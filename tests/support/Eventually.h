#pragma once
// Waits on a thread that is not the test's own, without sleeping: spins (yielding) until a condition holds,
// with a bound so that one that never comes fails instead of hanging.
#include <thread>

namespace testsupport {

/// True once `done` holds; false when it still did not after many turns.
template <class Done>
bool eventually(Done done) {
    for (int i = 0; i < 10'000'000; ++i) {
        if (done()) return true;
        std::this_thread::yield();
    }
    return false;
}

}  // namespace testsupport
