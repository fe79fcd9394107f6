#pragma once
// The threads that work handed off a window's thread runs on: searches, file reads, lock waits.
//
// Never QThreadPool::globalInstance(): Qt's raster painting (Qt 6.4) splits a large fill into
// tasks on the global pool and waits for them, so work that kept every thread of that pool busy
// (two searches on a machine of two cores, one on a machine of one) would stop every window's
// painting until it ended.
class QThreadPool;

namespace platform {

QThreadPool* workPool();

// Quitting waits at most this long, in all, for work still running in the background (writes of
// history lines, records, test files); what has not ended by then is left to the next start.
inline constexpr int ExitWaitMs = 2000;
// Starts the one deadline every wait at exit shares (the first call counts).
void startExitDeadline();
// What is left of it: ExitWaitMs before it started, then the rest, never below 0.
int exitWaitLeftMs();

} // namespace platform
