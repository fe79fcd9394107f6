#pragma once
// Text panes, lists and tables, command links and link labels show no focus of their own in the styles we
// run under (a read-only pane has no cursor, an empty list no current line). One ring, drawn
// around whichever of them has the focus, makes the focus visible there too: a dark band with a
// light one inside, seen on a light panel and on a dark palette alike.
class QWidget;

namespace platform {

// Installs the ring for the whole program; calling it again does nothing.
void installFocusRing();
// The widget the ring is drawn around now, or nullptr.
QWidget* focusRingTarget();

} // namespace platform
