/*
 * Returns false, silently, when teacher::mayChangeTests allows the folder. Otherwise it shows a
 * warning box and returns true.
 */
#include "TeacherGuard.h"

#include "MessageBox.h"
#include "TeacherAccess.h"

namespace teacherui {

bool refusedToStudent(const QString& folder, QWidget* parent) {
    if (teacher::mayChangeTests(folder))
        return false;
    platform::showMessage({QStringLiteral("Brovinta"), QString::fromUtf16(teacher::OnlyTeachersText),
                           platform::MsgIcon::Warning, platform::MbOk},
                          parent);
    return true;
}

} // namespace teacherui
