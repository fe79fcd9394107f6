#pragma once
// Sends each finished run to the class results folder, when the teacher has set one. The record
// first waits in the student's outbox; delivery runs on a thread of its own, so that a share whose
// server does not answer never freezes the window and never keeps the program from closing.
#include "ClassFolder.h"
#include "ClassRecord.h"

#include <QString>

#include <functional>

namespace quiz {

class TestRun;

// Called as a run starts: remembers the test file's name, the SHA-256 of its bytes (made where the
// file was read, off the window's thread) and the starting time.
void classRunStarted(const QString& testPath, const QString& testSha256);

// Called as a run finishes: builds the record of the run (student data from the student tab) and
// hands it to runFinished.
void classRunFinished(const QString& title, const TestRun& run);

class ClassDelivery {
public:
    // Keeps the record and delivers the outbox in the background. The record is in the outbox
    // before the disk is waited for, so that an exit that gives up on a hung disk leaves it for
    // the next start. When no folder is set nothing is kept; when the record is not delivered
    // within the time limit, or cannot be, the student is told that it is kept on this computer
    // (or, when even that failed, that it is lost).
    static void runFinished(const ClassRecord& record);
    // Tries the outbox again in the background, without any message (at the program's start).
    static void deliverWaiting();

    // Seams for tests: another outbox, another time limit, and a wait until no delivery runs.
    static void setOutbox(const QString& outbox);
    static QString outbox();
    static void setTimeLimitMs(int ms);
    static bool waitUntilIdle(int ms);
    // Stands in for deliverOutbox (a share that does not answer, say); empty restores it.
    using Deliverer = std::function<DeliveryReport(const QString& outbox, const QString& folder)>;
    static void setDeliverer(Deliverer deliverer);
};

} // namespace quiz
