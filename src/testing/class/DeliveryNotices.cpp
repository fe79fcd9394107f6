/*
 * Turns the two signals of a ClassDelivery into warnings for the student, shown over the active
 * window. Each record outcome goes to tellOfRecord, which stays silent unless the record was lost
 * or only kept on this computer. The count of records left from earlier runs goes to
 * tellOfWaitingRecords, which stays silent when nothing waits.
 */
#include "DeliveryNotices.h"

#include "MessageBox.h"

#include <QApplication>
#include <QWidget>

namespace classui {

void showDeliveryNotices(quiz::ClassDelivery& delivery, QObject* context) {
    // With `context` as the receiver, Qt drops both connections once `context` is destroyed, so no
    // message follows after that.
    QObject::connect(&delivery, &quiz::ClassDelivery::recordSent, context, &tellOfRecord);
    QObject::connect(&delivery, &quiz::ClassDelivery::recordsWaiting, context, &tellOfWaitingRecords);
}

void tellOfRecord(const quiz::DeliveryOutcome& outcome) {
    using Kind = quiz::DeliveryOutcome::Kind;
    // Only Lost and Waiting get past this, and a Waiting outcome that timed out also gets the
    // "saved on this computer" text below.
    if (outcome.kind == Kind::NoFolder || outcome.kind == Kind::Delivered)
        return;
    platform::MessageRequest request;
    request.caption = QStringLiteral("Результат теста");
    request.icon = platform::MsgIcon::Warning;
    if (outcome.kind == Kind::Lost) {
        request.text =
            QStringLiteral("Результат теста не удалось ни передать преподавателю, ни сохранить на этом "
                           "компьютере. Сообщите об этом преподавателю.");
        // The reason is appended only when the system gave one, after a blank line.
        if (!outcome.reason.isEmpty())
            request.text += QStringLiteral("\n\n") + outcome.reason;
    } else {
        request.text =
            QStringLiteral("Папка результатов класса сейчас недоступна. Результат теста сохранен на "
                           "этом компьютере и будет передан преподавателю автоматически.");
    }
    platform::showMessage(request, QApplication::activeWindow());
}

void tellOfWaitingRecords(int count) {
    // Zero or a negative count means nothing waits, so no message appears.
    if (count <= 0)
        return;
    platform::MessageRequest request;
    request.caption = QStringLiteral("Результаты тестов");
    request.icon = platform::MsgIcon::Warning;
    request.text =
        QStringLiteral("На этом компьютере ждут отправки преподавателю результаты тестов (%1): папка "
                       "результатов класса сейчас недоступна. Они будут переданы автоматически.")
            .arg(count);
    platform::showMessage(request, QApplication::activeWindow());
}

} // namespace classui
