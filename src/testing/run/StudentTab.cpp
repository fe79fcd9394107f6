/*
 * Lays out the student tab and keeps its six value labels in step with the session's student.
 * build places the headings and a caption and value label for each table row. showStudent finds
 * each value label by its object name and fills it from the record member that row points to,
 * hiding it while no student is set.
 */
#include "StudentTab.h"

#include "Look.h"
#include "TestingSession.h"

#include <QLabel>
#include <QWidget>

namespace studenttab {
namespace {

// One caption and value pair: the caption and its top, the value label's object name and left
// edge, and the record member it shows.
struct Row {
    const char16_t* caption;
    int top;
    const char* valueName;
    int valueLeft;
    QString quiz::StudentRecord::*field;
};
// Each value starts just after its caption, e.g. "Имя:" at 12 with its value at 41.
const Row kRows[] = {
    {u"Фамилия:", 66, "Label282", 66, &quiz::StudentRecord::surname},
    {u"Имя:", 85, "Label281", 41, &quiz::StudentRecord::givenName},
    {u"Отчество:", 104, "Label287", 71, &quiz::StudentRecord::patronymic},
    {u"Курс:", 123, "Label291", 46, &quiz::StudentRecord::course},
    {u"Группа:", 142, "Label283", 58, &quiz::StudentRecord::group},
    {u"Подгруппа:", 161, "Label289", 77, &quiz::StudentRecord::subgroup},
};

void showStudent(QWidget* page, const quiz::TestingSession& session) {
    const std::optional<quiz::StudentRecord> student = session.student();
    for (const Row& row : kRows)
        if (auto* value = page->findChild<QLabel*>(QString::fromLatin1(row.valueName))) {
            value->setVisible(student.has_value());
            // With no student the text is emptied as well as hidden.
            value->setText(student ? (*student).*row.field : QString());
            value->adjustSize();
        }
}

} // namespace

void build(QWidget* page, quiz::TestingSession& session) {
    look::placedLabel(page, nullptr, QStringLiteral("Информация о студенте"), 271, 3, look::tahoma(15, true))
        ->setObjectName(QStringLiteral("StudentHeading"));
    look::placedLabel(page, nullptr, QStringLiteral("Основная информация:"), 12, 40, look::tahoma(12, true))
        ->setObjectName(QStringLiteral("StudentSubheading"));
    for (const Row& row : kRows) {
        look::placedLabel(page, nullptr, QString::fromUtf16(row.caption), 12, row.top, look::tahoma(11));
        QLabel* value = look::placedLabel(page, nullptr, QString(), row.valueLeft, row.top, look::tahoma(11));
        value->setObjectName(QString::fromLatin1(row.valueName));
        // Typed text is shown as typed, never read as markup.
        value->setTextFormat(Qt::PlainText);
        value->hide();
    }
    // Only an existing student is shown at once; otherwise the labels stay hidden as build left
    // them.
    if (session.student())
        showStudent(page, session);
    // The connection lives as long as the page.
    QObject::connect(&session, &quiz::TestingSession::studentChanged, page,
                     [page, &session] { showStudent(page, session); });
}

} // namespace studenttab
