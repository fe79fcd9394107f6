#pragma once
// The student tab of the main window. Its six student labels hold the student data for the rest
// of the program's run: hidden until the student dialog's first OK, after which the visibility of
// the given-name label tells the result line that a student was named.
#include "HistoryLog.h"

#include <QString>
#include <optional>

class QWidget;

namespace studenttab {

struct Fields {
    QString surname;
    QString givenName;
    QString patronymic;
    QString course;
    QString group;
    QString subgroup;
};

// Puts the headings, the captions and the hidden student labels on `page` (the main window's
// TabSheet6); the first page built, while it lives, is the one the functions below work on.
void build(QWidget* page);
QWidget* page();

// The student dialog's OK: shows the six labels with the texts as typed.
void showStudent(const Fields& fields);

// The result line's student part; none while the given-name label is hidden.
std::optional<history::Student> student();

} // namespace studenttab
