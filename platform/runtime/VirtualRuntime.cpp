#include "platform/runtime/VirtualRuntime.h"

namespace platform {

VirtualRuntime::VirtualRuntime(unsigned workerThreads)
    : Runtime(
          std::make_unique<VirtualClock>(),
          [](Clock& c) { return std::make_unique<VirtualRunLoop>(static_cast<VirtualClock&>(c)); }, workerThreads),
      clock_(&static_cast<VirtualClock&>(clock())),
      loop_(&static_cast<VirtualRunLoop&>(loop())) {}

VirtualRuntime::~VirtualRuntime() { tearDown(); }

void VirtualRuntime::setWall(double secondsSince2001) {
    clock_->setWall(secondsSince2001);
    loop_->runUntilIdle();
}

}  // namespace platform
