/*
 * Builds the student-data dialog from a table of six captions and field names, one row per entry,
 * with OK centred below. OK emits accepted with the six texts, which the constructor connects to
 * the session's setStudent, and then hides the dialog.
 */
#include "StudentInfo.h"

#include "ConnectHandler.h"
#include "Look.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TStudentInfo* StudentInfo = nullptr;

namespace {
// One row of the dialog: the caption shown to its left and the object name given to its edit.
struct Field {
    const char16_t* caption;
    const char* editName;
};
constexpr Field kFields[6] = {
    {u"Фамилия:", "Edit1"}, {u"Имя:", "Edit2"},    {u"Отчество:", "Edit3"},
    {u"Курс:", "Edit4"},    {u"Группа:", "Edit5"}, {u"Подгруппа:", "Edit6"},
};
// Row i starts at 34 + 26·i, so the sixth row (i = 5) stands at 164; each caption sits 3 lower to
// line up with its edit's text.
constexpr int kFirstTop = 34;
constexpr int kRowStep = 26;

} // namespace

TStudentInfo::TStudentInfo(quiz::TestingSession& session, QWidget* parent)
    : TForm(QStringLiteral("StudentInfo"), QStringLiteral("Данные студента"), parent) {
    setFont(look::tahoma(11));
    setClientSize(381, 229);
    setBorder(Border::Dialog);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());

    look::blackLabel(client(), nullptr, QStringLiteral("Введите свои данные:"), 8, 8, look::tahoma(13, true))
        ->setObjectName(QStringLiteral("Label1"));
    for (int i = 0; i < 6; ++i) {
        const int top = kFirstTop + i * kRowStep;
        QLabel* caption = look::blackLabel(client(), nullptr, QString::fromUtf16(kFields[i].caption), 8,
                                           top + 3, look::tahoma(13, true));
        caption->setObjectName(QStringLiteral("Label%1").arg(i + 2));
        m_edits[i] = new QLineEdit(client());
        m_edits[i]->setObjectName(QString::fromLatin1(kFields[i].editName));
        m_edits[i]->setGeometry(95, top, 274, 21);
        // The caption is tied to its field as that field's label.
        caption->setBuddy(m_edits[i]);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), client());
    ok->setObjectName(QStringLiteral("Button2"));
    // Centred in the 381-wide client area: (381 − 75) / 2 = 153. Its top is 34 + 6·26 + 6 = 196,
    // so its bottom edge at 221 fits the client height of 229.
    ok->setGeometry((381 - 75) / 2, kFirstTop + 6 * kRowStep + 6, 75, 25);
    platform::connectHandler(ok, &QPushButton::clicked, this, &TStudentInfo::Button2Click);

    // Tab order: the six fields from top to bottom, then OK.
    for (int i = 0; i < 5; ++i)
        setTabOrder(m_edits[i], m_edits[i + 1]);
    setTabOrder(m_edits[5], ok);

    // The session takes the result; the views of the student follow it.
    connect(this, &TStudentInfo::accepted, &session, &quiz::TestingSession::setStudent);
}

quiz::StudentRecord TStudentInfo::record() const {
    // The texts go in kFields order, and the record's brace initialisation takes them in its
    // member order, so the two orders must agree.
    return {m_edits[0]->text(), m_edits[1]->text(), m_edits[2]->text(),
            m_edits[3]->text(), m_edits[4]->text(), m_edits[5]->text()};
}

void TStudentInfo::Button2Click() {
    // The session takes the record through the connected slot before the dialog is hidden.
    emit accepted(record());
    hide();
}
