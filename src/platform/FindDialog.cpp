/*
 * Builds a non-modal find dialog with fixed pixel geometry and exposes the state of its controls
 * through plain getters, which the owner reads when find() fires. The constructor wires three
 * things: the text field enables the default button only while the text is not empty, that button
 * emits find, and the cancel button only hides the dialog. Because nothing is cleared on hiding,
 * the same instance keeps its text and options between calls to execute.
 */
#include "FindDialog.h"

#include "Look.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
// Sets a child's object name and absolute geometry and returns the same pointer, so each control
// is created, named and placed in one expression.
template <class W> W* place(W* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(x, y, width, height);
    return w;
}
} // namespace

// Sizes are the Windows dialog template's, converted from dialog units at Tahoma 8 pt.
FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Найти"));
    // CustomizeWindowHint with only the title and close hints leaves off the minimize and maximize
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFont(look::tahoma(11));
    // The fixed size also rules out resizing, so the absolute child positions below always fit.
    setFixedSize(354, 101);

    auto* what = place(new QLabel(QStringLiteral("Что:"), this), "FindWhatLabel", 6, 13, 60, 14);
    m_text = place(new QLineEdit(this), "FindText", 70, 10, 192, 21);
    // With the buddy set, the label is tied to the field it captions.
    what->setBuddy(m_text);

    m_wholeWord =
        place(new QCheckBox(QStringLiteral("Только слово целиком"), this), "WholeWord", 6, 42, 150, 20);
    m_matchCase =
        place(new QCheckBox(QStringLiteral("С учетом регистра"), this), "MatchCase", 6, 68, 150, 20);

    auto* direction =
        place(new QGroupBox(QStringLiteral("Направление"), this), "Direction", 160, 42, 106, 48);
    // Up is parented to the same group box as Down, so the two are auto-exclusive. searchDown
    // reads only Down, and Up is checked exactly when Down is not.
    place(new QRadioButton(QStringLiteral("Вверх"), direction), "Up", 6, 20, 52, 20);
    m_down = place(new QRadioButton(QStringLiteral("Вниз"), direction), "Down", 58, 20, 46, 20);
    m_down->setChecked(true);

    m_findNext = place(new QPushButton(QStringLiteral("Найти далее"), this), "FindNext", 272, 8, 76, 23);
    m_findNext->setDefault(true);
    // Disabled at first because the field starts empty and textChanged fires only on a later
    // change. setFindText with a non-empty text enables the button through that same signal.
    m_findNext->setEnabled(false);
    auto* cancel = place(new QPushButton(QStringLiteral("Отмена"), this), "FindCancel", 272, 37, 76, 23);

    // As in the system dialog, there is nothing to find while the text is empty.
    connect(m_text, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_findNext->setEnabled(!t.isEmpty()); });
    connect(m_findNext, &QPushButton::clicked, this, &FindDialog::find);
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
}

QString FindDialog::findText() const {
    return m_text->text();
}
void FindDialog::setFindText(const QString& text) {
    m_text->setText(text);
}
bool FindDialog::wholeWord() const {
    return m_wholeWord->isChecked();
}
bool FindDialog::matchCase() const {
    return m_matchCase->isChecked();
}
bool FindDialog::searchDown() const {
    return m_down->isChecked();
}

// Calling this while the dialog is already open only raises it and refocuses the field; the text
// and options stay as they were.
void FindDialog::execute() {
    show();
    raise();
    activateWindow();
    m_text->setFocus();
}

void FindDialog::setPosition(const QPoint& topLeft) {
    move(topLeft);
}
