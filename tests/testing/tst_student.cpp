/*
 * Exercises the student data dialog, the student tab and the History window, all built once in
 * initTestCase over one shared session. Before that, the working directory moves to a temporary
 * folder and every message box is answered OK. tabLayout and dialogLayout check positions, sizes
 * and the Tab chain. okFillsTabAndResultLine types into the six edits, presses OK and reads back
 * both the tab labels and the result lines finishRun logs; closingTakesNothingOver closes the
 * dialog instead. Later tests build on what earlier ones leave, such as the three logged lines and
 * the emptied labels, so the slot order matters.
 */
#include "FinishRun.h"
#include "History.h"
#include "MessageBox.h"
#include "StudentInfo.h"
#include "StudentTab.h"
#include "TestingSession.h"
#include "TestingWindows.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <utility>

namespace {

// The student dialog, the student tab on a page of its own and the History window, views of a
// session of the test's own.
struct StudentViews {
    // Declared first because members are built in declaration order, and the dialog and the
    // History window are built over the session.
    quiz::TestingSession session;
    QWidget page;
    TStudentInfo dialog{session};
    THistory history{session};
    StudentViews() {
        page.setObjectName(QStringLiteral("TabSheet6"));
        page.resize(741, 360);
        studenttab::build(&page, session);
        history.FormCreate();
    }
};
// Made in initTestCase and deleted in cleanupTestCase; every helper below dereferences it.
StudentViews* views = nullptr;

void typeText(QWidget* widget, const QString& text) {
    // One key click per character, with the character as text and Key_unknown, so Cyrillic letters
    // reach the edit through its own key handling.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QLineEdit* edit(int n) {
    return views->dialog.findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(n));
}

QLabel* tabLabel(const char* name) {
    return views->page.findChild<QLabel*>(QString::fromLatin1(name));
}

// The next widget Tab goes to; nullptr when a whole lap of the chain finds none.
QWidget* nextTabStop(QWidget* w) {
    // Follows nextInFocusChain until a widget that takes Tab focus. Coming back to the start gives
    // nullptr, and the 1000-step cap ends a chain that never returns to it.
    const QWidget* start = w;
    for (int steps = 0; steps < 1000; ++steps) {
        w = w->nextInFocusChain();
        if (w == start)
            return nullptr;
        if (w->focusPolicy() & Qt::TabFocus)
            return w;
    }
    return nullptr;
}

// The result line of a run of "Т1" ending now with `right` answers, as the log now holds it.
QString loggedLine(int right) {
    // finishRun returns an empty string on success, and the newest History item is then the line
    // just written. Otherwise the error text comes back, so the failing comparison shows it.
    const QString error = finishRun(views->session, QStringLiteral("Т1"), right);
    return error.isEmpty() ? views->history.items().last() : error;
}

// In the order of Edit1..Edit6: surname, given name, patronymic, course, group and subgroup, as in
// tabLayout's rows.
const char* const kValueLabels[6] = {"Label282", "Label281", "Label287", "Label291", "Label283", "Label289"};

} // namespace

// The student dialog and the student tab, and what the result line makes of them.
class StudentTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tabLayout_data();
    void tabLayout();
    void dialogLayout();
    void okFillsTabAndResultLine();
    void closingTakesNothingOver();

private:
    // The working directory is moved here so files written during the run stay out of the real
    // one; m_oldCwd restores it.
    QTemporaryDir m_dir;
    QString m_oldCwd;
};

void StudentTest::initTestCase() {
    // Every message box is answered OK without being shown.
    platform::setMessageInterceptor([](const platform::MessageRequest&) { return platform::MbOk; });
    m_oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    views = new StudentViews;
    views->page.show();
    // Waits until the page is shown so positions and sizes are final.
    QVERIFY(QTest::qWaitForWindowExposed(&views->page));
}

void StudentTest::cleanupTestCase() {
    // For a look at the windows: BROVINTA_GRAB_DIR=/tmp/shots ./student_test
    const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR");
    if (!dir.isEmpty()) {
        const QString texts[6] = {"Петров-Водкин", "Кузьма", "Сергеевич", "3", "ИВТ-21", "2"};
        for (int n = 1; n <= 6; ++n)
            edit(n)->setText(texts[n - 1]);
        // Button2Click fills the tab as pressing OK does, before the tab is grabbed.
        views->dialog.Button2Click();
        views->page.grab().save(dir + "/MainForm-tab6.png");
        views->dialog.show();
        views->dialog.grab().save(dir + "/StudentInfo.png");
    }
    delete std::exchange(views, nullptr);
    QDir::setCurrent(m_oldCwd);
}

void StudentTest::tabLayout_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("top");
    QTest::addColumn<QString>("valueName");
    QTest::addColumn<int>("valueLeft");
    QTest::newRow("surname") << "Фамилия:" << 66 << "Label282" << 66;
    QTest::newRow("given name") << "Имя:" << 85 << "Label281" << 41;
    QTest::newRow("patronymic") << "Отчество:" << 104 << "Label287" << 71;
    QTest::newRow("course") << "Курс:" << 123 << "Label291" << 46;
    QTest::newRow("group") << "Группа:" << 142 << "Label283" << 58;
    QTest::newRow("subgroup") << "Подгруппа:" << 161 << "Label289" << 77;
}

void StudentTest::tabLayout() {
    QFETCH(QString, caption);
    QFETCH(int, top);
    QFETCH(QString, valueName);
    QFETCH(int, valueLeft);
    QWidget* page = &views->page;
    QLabel* captionLabel = nullptr;
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->text() == caption)
            captionLabel = l;
    QVERIFY(captionLabel);
    // Captions sit at x 12, and each value label shares its caption's top.
    QCOMPARE(captionLabel->pos(), QPoint(12, top));
    QLabel* value = page->findChild<QLabel*>(valueName);
    QVERIFY(value);
    QCOMPARE(value->pos(), QPoint(valueLeft, top));
    // Values stay hidden until OK fills them.
    QVERIFY(value->isHidden());
    // The value fits between its caption and the next column.
    QVERIFY(captionLabel->x() + captionLabel->width() <= valueLeft);
}

void StudentTest::dialogLayout() {
    TStudentInfo* const StudentInfo = &views->dialog;
    QVERIFY(!StudentInfo->isModal());
    QCOMPARE(StudentInfo->windowTitle(), QStringLiteral("Данные студента"));
    QCOMPARE(StudentInfo->client()->size(), QSize(381, 229));
    QWidget* previous = nullptr;
    for (int n = 1; n <= 6; ++n) {
        QVERIFY(edit(n));
        QCOMPARE(edit(n)->x(), 95);
        QCOMPARE(edit(n)->width(), 274);
        QCOMPARE(edit(n)->maxLength(), 32767);
        if (previous)
            QCOMPARE(nextTabStop(previous), edit(n));
        previous = edit(n);
    }
    auto* ok = StudentInfo->findChild<QPushButton*>("Button2");
    QCOMPARE(nextTabStop(previous), ok);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    // OK is centred, with its middle at 190, half of 381 rounded down.
    QCOMPARE(ok->x() + ok->width() / 2, 381 / 2);
    QVERIFY(ok->y() > edit(6)->y() + edit(6)->height());
    QVERIFY(ok->y() + ok->height() <= 229);
}

void StudentTest::okFillsTabAndResultLine() {
    TStudentInfo* const StudentInfo = &views->dialog;
    // Before any OK, the result line names the student as unknown.
    QVERIFY(loggedLine(1).startsWith("Тест: Т1 (студент - неизвестен) - правильных ответов: 1 "));

    // The blanks around the subgroup are kept in its label. The result line joins surname, given
    // name, patronymic and group; course and subgroup do not appear in it.
    const QString texts[6] = {"Петров Водкин", "Кузьма", "Сергеевич", "3", "ИВТ-21", " 2 "};
    StudentInfo->showOrRaise();
    for (int n = 1; n <= 6; ++n)
        typeText(edit(n), texts[n - 1]);
    QTest::mouseClick(StudentInfo->findChild<QPushButton*>("Button2"), Qt::LeftButton);
    QVERIFY(!StudentInfo->isVisible());
    for (int i = 0; i < 6; ++i) {
        QVERIFY(!tabLabel(kValueLabels[i])->isHidden());
        QCOMPARE(tabLabel(kValueLabels[i])->text(), texts[i]);
    }
    const QString named = loggedLine(2);
    QVERIFY2(
        named.startsWith("Тест: Т1 (Петров Водкин Кузьма Сергеевич ИВТ-21) - правильных ответов: 2 Дата: "),
        qPrintable(named));

    // Shown again, the dialog has the values typed before; OK with all six empty keeps the
    // labels visible and leaves three blanks between the brackets.
    StudentInfo->showOrRaise();
    QCOMPARE(edit(1)->text(), texts[0]);
    for (int n = 1; n <= 6; ++n)
        edit(n)->clear();
    StudentInfo->findChild<QPushButton*>("Button2")->click();
    for (const char* name : kValueLabels) {
        QVERIFY(!tabLabel(name)->isHidden());
        QCOMPARE(tabLabel(name)->text(), QString());
    }
    QVERIFY(loggedLine(3).startsWith("Тест: Т1 (   ) - правильных ответов: 3 Дата: "));
    // Three calls to loggedLine give three lines, because nothing else has logged since
    // initTestCase.
    QCOMPARE(views->history.items().size(), 3);
}

void StudentTest::closingTakesNothingOver() {
    TStudentInfo* const StudentInfo = &views->dialog;
    StudentInfo->showOrRaise();
    typeText(edit(1), "Сидоров");
    // Closing, unlike OK, leaves the label with the empty text the previous test gave it.
    StudentInfo->close();
    QVERIFY(!StudentInfo->isVisible());
    QCOMPARE(tabLabel("Label282")->text(), QString());
}

int main(int argc, char** argv) {
    // The application object comes from the test support code, and QTest runs the slots under it.
    testsupport::TestingApplication app(argc, argv);
    StudentTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_student.moc"
