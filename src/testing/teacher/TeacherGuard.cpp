/*
 * Shows the prompts that teacher tools use. One refuses an account that may not change the
 * folder's tests; the other asks what to do about a duplicate test title.
 */
#include "TeacherGuard.h"

#include "MessageBox.h"
#include "TeacherAccess.h"

namespace teacherui {

bool refusedToStudent(const QString& folder, QWidget* parent) {
    // An allowed account gets no message, and false lets the caller go on.
    if (teacher::mayChangeTests(folder))
        return false;
    platform::showMessage({QStringLiteral("Brovinta"), QString::fromUtf16(teacher::OnlyTeachersText),
                           platform::MsgIcon::Warning, platform::MbOk},
                          parent);
    return true;
}

TitleChoice askAboutUsedTitle(const QString& title, const QString& freeTitle, QWidget* parent) {
    const platform::MsgButton answer = platform::showMessage(
        {QStringLiteral("Brovinta"),
         QStringLiteral(
             "Тест с названием «%1» уже есть, в списке их будет не различить. Назвать новый тест «%2»?\n"
             "«Да» — с новым названием, «Нет» — с тем же, «Отмена» — не создавать тест.")
             .arg(title, freeTitle),
         platform::MsgIcon::Question, platform::MbYes | platform::MbNo | platform::MbCancel},
        parent);
    switch (answer) {
    case platform::MbYes:
        return TitleChoice::Changed;
    case platform::MbNo:
        return TitleChoice::Kept;
    // Any answer other than Yes or No, Cancel included, drops the new test.
    default:
        return TitleChoice::Cancelled;
    }
}

} // namespace teacherui
