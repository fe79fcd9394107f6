#pragma once
// Starting another copy of the program, the help viewer and the user's name.
#include "UserName.h"

#include <QRandomGenerator>
#include <QString>

namespace platform {

// Starts a second, independent copy of the running program. The result is not reported.
void startNewInstance();

// Opens "Help.chm" from the current working directory with the desktop's handler for its type.
// Returns false, having started nothing, when the file is missing or the desktop has no handler
// for it (the caller then shows the program's own help).
bool openHelpFile();

// The program's random generator (Randomize/Random): seeded once at start, used by the test run.
QRandomGenerator& programRandom();

} // namespace platform
