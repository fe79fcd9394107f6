#pragma once
// How the testing windows reach each other. None of them opens another itself: each asks by a
// signal, and these routines answer the asks with the windows asked for. The program's main window
// and the window tests use the same wiring.
class QObject;
class TestingTab;

namespace testingwiring {

// Once the windows exist: the password dialog's, the password change's, the assignment's and test
// management's asks; a new assignment is listed by `tab` (when given).
void connectWindows(TestingTab* tab);
// The tab's links and list entries to the windows they ask for, reached when asked, so that the
// tab may be made before them; `context` bounds the connections.
void connectTab(TestingTab* tab, QObject* context);

} // namespace testingwiring
