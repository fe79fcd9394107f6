#include "Application.h"
#include "History.h"
#include "MainForm.h"
#include "MessageBox.h"
#include "ProgramWindows.h"
#include "StudentInfo.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QLineEdit* edit(int n) {
    return StudentInfo->findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(n));
}

QLabel* tabLabel(const char* name) {
    return MainForm->findChild<QWidget*>(QStringLiteral("TabSheet6"))
        ->findChild<QLabel*>(QString::fromLatin1(name));
}

QWidget* nextTabStop(QWidget* w) {
    do
        w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus));
    return w;
}

const char* const kValueLabels[6] = {"Label282", "Label281", "Label287", "Label291", "Label283", "Label289"};

} // namespace

// The student dialog and the student tab of the real main window, and what the result line
// makes of them.
class StudentTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tabLayout_data();
    void tabLayout();
    void dialogLayout();
    void openedFromMenuAndLink();
    void okFillsTabAndResultLine();
    void closingTakesNothingOver();

private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
};

void StudentTest::initTestCase() {
    platform::setMessageInterceptor([](const platform::MessageRequest&) { return platform::MbOk; });
    m_oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    createWindows();
    MainForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
}

void StudentTest::cleanupTestCase() {
    // For a look at the windows: BROVINTA_GRAB_DIR=/tmp/shots ./student_test
    const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR");
    if (!dir.isEmpty()) {
        const QString texts[6] = {"Петров-Водкин", "Кузьма", "Сергеевич", "3", "ИВТ-21", "2"};
        for (int n = 1; n <= 6; ++n)
            edit(n)->setText(texts[n - 1]);
        StudentInfo->Button2Click();
        MainForm->pageControl()->setCurrentIndex(5);
        MainForm->grab().save(dir + "/MainForm-tab6.png");
        StudentInfo->show();
        StudentInfo->grab().save(dir + "/StudentInfo.png");
    }
    destroyWindows();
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
    QWidget* page = MainForm->findChild<QWidget*>(QStringLiteral("TabSheet6"));
    QLabel* captionLabel = nullptr;
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->text() == caption)
            captionLabel = l;
    QVERIFY(captionLabel);
    QCOMPARE(captionLabel->pos(), QPoint(12, top));
    QLabel* value = page->findChild<QLabel*>(valueName);
    QVERIFY(value);
    QCOMPARE(value->pos(), QPoint(valueLeft, top));
    QVERIFY(value->isHidden());
    // The value fits between its caption and the next column.
    QVERIFY(captionLabel->x() + captionLabel->width() <= valueLeft);
}

void StudentTest::dialogLayout() {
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
    QCOMPARE(ok->x() + ok->width() / 2, 381 / 2);
    QVERIFY(ok->y() > edit(6)->y() + edit(6)->height());
    QVERIFY(ok->y() + ok->height() <= 229);
}

void StudentTest::openedFromMenuAndLink() {
    QAction* menu = MainForm->findChild<QAction*>("N44");
    QCOMPARE(menu->text(), QStringLiteral("Указать свои данные"));
    QCOMPARE(menu->shortcut(), QKeySequence("Ctrl+R"));
    menu->trigger();
    QVERIFY(StudentInfo->isVisible());
    QVERIFY(!StudentInfo->isModal());
    StudentInfo->hide();

    QWidget* link = MainForm->findChild<QWidget*>("Label277");
    QVERIFY(link);
    QTest::mouseClick(link, Qt::LeftButton);
    QVERIFY(StudentInfo->isVisible());
    StudentInfo->hide();
}

void StudentTest::okFillsTabAndResultLine() {
    History->writeResultLine("Т1", 1);
    QVERIFY(History->items().last().startsWith("Тест: Т1 (студент - неизвестен) - правильных ответов: 1 "));

    const QString texts[6] = {"Петров Водкин", "Кузьма", "Сергеевич", "3", "ИВТ-21", " 2 "};
    MainForm->findChild<QAction*>("N44")->trigger();
    for (int n = 1; n <= 6; ++n)
        typeText(edit(n), texts[n - 1]);
    QTest::mouseClick(StudentInfo->findChild<QPushButton*>("Button2"), Qt::LeftButton);
    QVERIFY(!StudentInfo->isVisible());
    for (int i = 0; i < 6; ++i) {
        QVERIFY(!tabLabel(kValueLabels[i])->isHidden());
        QCOMPARE(tabLabel(kValueLabels[i])->text(), texts[i]);
    }
    History->writeResultLine("Т1", 2);
    QVERIFY2(History->items().last().startsWith(
                 "Тест: Т1 (Петров Водкин Кузьма Сергеевич ИВТ-21) - правильных ответов: 2 Дата: "),
             qPrintable(History->items().last()));

    // Shown again, the dialog has the values typed before; OK with all six empty keeps the
    // labels visible and leaves three blanks between the brackets.
    MainForm->findChild<QAction*>("N44")->trigger();
    QCOMPARE(edit(1)->text(), texts[0]);
    for (int n = 1; n <= 6; ++n)
        edit(n)->clear();
    StudentInfo->findChild<QPushButton*>("Button2")->click();
    for (const char* name : kValueLabels) {
        QVERIFY(!tabLabel(name)->isHidden());
        QCOMPARE(tabLabel(name)->text(), QString());
    }
    History->writeResultLine("Т1", 3);
    QVERIFY(History->items().last().startsWith("Тест: Т1 (   ) - правильных ответов: 3 Дата: "));
    QCOMPARE(History->items().size(), 3);
}

void StudentTest::closingTakesNothingOver() {
    MainForm->findChild<QAction*>("N44")->trigger();
    typeText(edit(1), "Сидоров");
    StudentInfo->close();
    QVERIFY(!StudentInfo->isVisible());
    QCOMPARE(tabLabel("Label282")->text(), QString());
}

int main(int argc, char** argv) {
    BrovintaApplication app(argc, argv);
    StudentTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_student.moc"
