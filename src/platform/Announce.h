#pragma once
// Texts that change away from the focus (a verdict, a test's result, a loading state, an error in
// a label) are told to a screen reader as they change, as a live region is on a web page: the
// label's name, or another control's value, changes with an accessibility event.
#include <QString>
#include <functional>

class QLabel;
class QWidget;

namespace platform {

// Raises the event for a control whose text has just changed.
void announceChange(QWidget* widget);
// Sets a label's text and announces it (a repeated verdict is said again).
void setLiveText(QLabel* label, const QString& text);

// Takes a purely decorative control (a rule, a grid's lines, a wire) out of what a screen reader
// reads: it is reported as neither visible nor named.
void hideFromScreenReaders(QWidget* widget);

// Tests see each announcement here: Qt hands events on only while a screen reader listens.
using AnnouncementObserver = std::function<void(QWidget* widget, const QString& text)>;
void setAnnouncementObserver(AnnouncementObserver observer);

} // namespace platform
