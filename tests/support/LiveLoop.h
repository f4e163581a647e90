#pragma once
// The program's live runtime for integration tests: a QCoreApplication with a LiveRuntime on its event
// loop, made once per test program, and a wait that turns the loop until a condition holds.
#include <functional>

namespace testsupport {

/// Makes the QCoreApplication on first use; it lives to the end of the program.
void ensureCoreApplication();

/// Makes the QCoreApplication and the LiveRuntime on first use; both live to the end of the program.
void ensureLiveRuntime();

/// Turns the event loop until `done` answers true or `seconds` of real time have passed; answers `done()`.
bool waitUntil(const std::function<bool()>& done, double seconds = 5.0);

/// Turns the event loop for `seconds` of real time.
void turnLoop(double seconds);

}  // namespace testsupport
