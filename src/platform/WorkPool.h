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

} // namespace platform
