#pragma once
// Taking a lock file that other copies of the program take too, without QLockFile's two traps:
// its own wait doubles its sleep up to seconds, so under a crowd a waiter keeps missing the
// moments the lock is free; and a copy killed between creating its lock file and writing its
// name into it leaves an empty file that QLockFile takes for a live lock until it is 30 s old.
#include <QLockFile>

namespace platform {

// How old an empty lock file must be to count as left by a killed copy. Writing the few bytes of
// a lock takes microseconds, so a live copy is never caught with an empty lock this old.
inline constexpr int AbandonedLockAgeMs = 1000;

// Takes `lock` within `waitMs` (0: one try), trying again every 2 to 12 ms at random. An empty
// lock file at least AbandonedLockAgeMs old is removed on the way, under a second lock and after
// looking again, as QLockFile removes a stale one. Returns false with lock.error() telling why,
// as QLockFile::tryLock does.
bool lockWithin(QLockFile& lock, int waitMs);

} // namespace platform
