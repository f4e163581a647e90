#pragma once
// How long the integration tests wait on a program of ours they start (Vestagon, the widget host), which they
// run as the sanitizers' build, on a machine that may be busy with other builds and tests. Each test waits on
// the condition it needs; these bounds only end one whose program hangs, or waits on something it should not.
namespace testsupport {

/// A step of a working program: the build starts in about 5 s on an idle machine, and in about 45 s with the
/// load at 30 on 8 cores, where a second copy takes up to 70 s to hand its links over and end.
inline constexpr double programStep = 240;

/// The time a second copy spends asleep (testsupport::ChildEnd): slow on a busy machine, it waits on little.
/// Its main thread sleeps while it connects to the session bus, hands its links over (the running copy's answer
/// is waited for 5 s at the most) and ends: about 1 s on an idle machine, up to 7 s with the load at 30. A wait
/// on anything more (a call left to the bus's own 25 s timeout, a lock) goes over.
inline constexpr double secondCopyAsleep = 20;

}  // namespace testsupport
