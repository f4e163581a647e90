#pragma once
// Hands a camera to one capture at a time, oldest waiter first.
//
//   co_await turns.take();   // returns when the caller holds the camera
//   ...                      // one photo burst
//   turns.release();         // the longest-waiting caller goes on, or the camera becomes free
//
// Every take() is paired with exactly one release() by the holder. A waiter whose task is cancelled keeps
// its place: it still receives the camera and must give it back.
#include <cstddef>

#include "platform/runtime/AsyncLock.h"

namespace vestagon {

class CameraTurns {
public:
    platform::AsyncLock::TakeAwaiter take() { return lock_.take(); }
    void release() { lock_.release(); }

    bool isBusy() const { return lock_.isBusy(); }
    std::size_t waiterCount() const { return lock_.waiterCount(); }

private:
    platform::AsyncLock lock_;
};

}  // namespace vestagon
