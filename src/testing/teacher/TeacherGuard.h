#pragma once
// The door of every tool that changes tests or the password: an account that may not change the
// data folder (a student's) is told so once, before the password is asked and before anything
// changes.
#include <QString>

class QWidget;

namespace teacherui {

// True, after showing the message, when this account may not change the tests of `folder`.
bool refusedToStudent(const QString& folder, QWidget* parent);

// A new test's title that a test of the folder has already: the teacher takes `freeTitle`
// instead, keeps the title, or drops the new test.
enum class TitleChoice { Changed, Kept, Cancelled };
TitleChoice askAboutUsedTitle(const QString& title, const QString& freeTitle, QWidget* parent);

} // namespace teacherui
