#pragma once
// Starting another copy of the program, the help viewer and the user's name.
#include <QRandomGenerator>
#include <QString>

namespace platform {

// Starts a second, independent copy of the running program. The result is not reported.
void startNewInstance();

// Opens "Help.chm" from the current working directory with the system's viewer, if there is
// one. Nothing is reported when it cannot be opened.
void openHelp();

// The login name of the user running the program, or an empty string when unknown.
QString userName();

// The program's random generator (Randomize/Random): seeded once at start, used by the test run.
QRandomGenerator& programRandom();

} // namespace platform
