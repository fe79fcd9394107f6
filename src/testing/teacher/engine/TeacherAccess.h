#pragma once
// Who may change the tests: the accounts that may write the data folder. In the installed package
// that is the group "brovinta", the teachers; students read the tests and nothing more, and are
// told so before anything is tried.
#include "PlatformErrors.h"

#include <QString>

#include <functional>

namespace teacher {

// The one text a student gets from every tool that would change tests or the password.
inline constexpr char16_t OnlyTeachersText[] =
    u"Изменять тесты могут только преподаватели (участники группы brovinta). Ничего не изменено.";

struct ETeachersOnly : PlatformError {
    ETeachersOnly();
};

// Whether this account may create, replace and remove files in `folder`.
bool mayChangeTests(const QString& folder);
// Throws ETeachersOnly when it may not.
void requireTeacher(const QString& folder);

// Tests running as root, whom the system lets write anywhere, answer the question themselves;
// an empty function restores the system's answer.
void setAccessProbe(std::function<bool(const QString& folder)> probe);

} // namespace teacher
