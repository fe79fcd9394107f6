// The re-run keys F5 to F8 of the main window's menu, pressed while another tab is shown and in
// the middle of a highlight pause, and the main window's activation, which empties the comment
// panes but leaves the lessons where they were.
#include "Application.h"
#include "LessonPlayer.h"
#include "LessonTabs.h"
#include "MainForm.h"
#include "MessageBox.h"
#include "ProgramWindows.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using lessons::LessonPlayer;

// Runs in the real main window built by createWindows(), so the keys reach the lessons through the
// window's own menu and activation handling.
class LessonKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void rerunKeyFromAnotherTab_data();
    void rerunKeyFromAnotherTab();
    void rerunKeyDuringPause();
    void activationEmptiesOnlyTheCommentPanes();

private:
    static LessonPlayer* player(int lesson);
    static void play(LessonPlayer* p, int steps);
    static QStringList shownButtons(LessonPlayer* p);
};

void LessonKeysTest::initTestCase() {
    // Every message box is answered with OK at once, so no modal dialog stops the run; pauses are
    // shortened to 30 ms.
    platform::setMessageInterceptor([](const platform::MessageRequest&) { return platform::MbOk; });
    LessonPlayer::setPauseMs(30);
    createWindows();
    MainForm->show();
    MainForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
}

void LessonKeysTest::cleanupTestCase() {
    // For a look at the finished lessons in the main window: BROVINTA_LESSON_SHOTS=<folder>.
    const QString dir = qEnvironmentVariable("BROVINTA_LESSON_SHOTS");
    // Runs only when the variable names a folder; each lesson is reset and then played through all
    // its steps before the window is grabbed.
    for (int lesson = 0; lesson < 4 && !dir.isEmpty(); ++lesson) {
        MainForm->pageControl()->setCurrentIndex(lesson);
        LessonPlayer* p = player(lesson);
        p->reset();
        play(p, int(p->lesson().steps.size()));
        MainForm->grab().save(QStringLiteral("%1/MainForm-lesson%2.png").arg(dir).arg(lesson));
    }
    destroyWindows();
}

// Indexes 0 to 3 follow the tab order of the lessons in the main window.
LessonPlayer* LessonKeysTest::player(int lesson) {
    LessonTabs* t = MainForm->lessons();
    LessonPlayer* players[4] = {t->karnaugh(), t->quine(), t->quineMcCluskey(), t->boole()};
    return players[lesson];
}

// Clicks the buttons of the first steps in order; each click returns only after its step, pause
// included.
void LessonKeysTest::play(LessonPlayer* p, int steps) {
    for (int i = 0; i < steps; ++i)
        qobject_cast<QPushButton*>(p->widget(p->lesson().steps[i].button))->click();
}

// Step buttons whose own hidden flag is clear, in the lesson's item order.
QStringList LessonKeysTest::shownButtons(LessonPlayer* p) {
    QStringList out;
    for (const lessons::Item& item : p->lesson().items)
        if (item.kind == lessons::ItemKind::Button && !p->widget(item.name)->isHidden())
            out << item.name;
    return out;
}

void LessonKeysTest::rerunKeyFromAnotherTab_data() {
    QTest::addColumn<int>("lesson");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("played");
    // The rows pair each lesson with its re-run key and a number of steps to play before it.
    QTest::addColumn<QString>("revealed"); // something the played steps showed
    QTest::newRow("F5") << 0 << int(Qt::Key_F5) << 9 << "Karno_cell21";
    QTest::newRow("F6") << 1 << int(Qt::Key_F6) << 6 << "Kvaina_glued5";
    QTest::newRow("F7, restart button hidden")
        << 2 << int(Qt::Key_F7) << 16 << "Kvaina_Makklasski_tablePanel";
    QTest::newRow("F8") << 3 << int(Qt::Key_F8) << 4 << "Bulya_and2";
}

void LessonKeysTest::rerunKeyFromAnotherTab() {
    QFETCH(int, lesson);
    QFETCH(int, key);
    QFETCH(int, played);
    QFETCH(QString, revealed);
    QTabWidget* pages = MainForm->pageControl();
    pages->setCurrentIndex(lesson);
    LessonPlayer* p = player(lesson);
    play(p, played);
    QVERIFY(!p->widget(revealed)->isHidden());
    // Tab 4 holds no lesson, so the key must act on a lesson that is not on screen.
    pages->setCurrentIndex(4);
    QTest::keyClick(MainForm, Qt::Key(key));
    QCOMPARE(pages->currentIndex(), 4);
    // After the key only the start button may show and the revealed item must be hidden again,
    // while the shown tab stays where it was.
    QCOMPARE(shownButtons(p), QStringList{p->lesson().startButton});
    QVERIFY(p->widget(revealed)->isHidden());
}

// F5 pressed while the Karnaugh lesson's first step waits: once the pause is over the lesson is
// back at its start and the copied half-term is gone again.
void LessonKeysTest::rerunKeyDuringPause() {
    QTabWidget* pages = MainForm->pageControl();
    pages->setCurrentIndex(0);
    LessonPlayer* p = player(0);
    bool pressedInPause = false;
    // The zero-delay timer is expected to fire while the click below is still in its pause;
    // pressedInPause checks that it did.
    QTimer::singleShot(0, this, [&] {
        pressedInPause = p->pausing();
        QTest::keyClick(MainForm, Qt::Key_F5);
    });
    QTest::mouseClick(qobject_cast<QPushButton*>(p->widget("Karno_start")), Qt::LeftButton);
    QVERIFY(pressedInPause);
    QCOMPARE(shownButtons(p), QStringList{"Karno_start"});
    // The first-part label must be back at its design text, not the text the step set.
    QCOMPARE(qobject_cast<QLabel*>(p->widget("Karno_firstPart"))->text(), QStringLiteral("X1X2"));
    QVERIFY(p->widget("Karno_col1Lime")->isHidden());
    QVERIFY(qobject_cast<QTextEdit*>(p->widget("RichEdit2"))->toPlainText().isEmpty());
}

// Activation must clear the comment pane but keep the three played steps: the fourth step's button
// and the third entry stay as they were.
void LessonKeysTest::activationEmptiesOnlyTheCommentPanes() {
    MainForm->pageControl()->setCurrentIndex(2);
    LessonPlayer* p = player(2);
    play(p, 3);
    QVERIFY(!qobject_cast<QTextEdit*>(p->widget("RichEdit3"))->toPlainText().isEmpty());
    MainForm->FormActivate();
    QVERIFY(qobject_cast<QTextEdit*>(p->widget("RichEdit3"))->toPlainText().isEmpty());
    QCOMPARE(shownButtons(p), QStringList{"Kvaina_Makklasski_next3"});
    QVERIFY(!p->widget("Kvaina_Makklasski_entry3")->isHidden());
    // Leaves the lesson at its start so that cleanupTestCase begins from a known state.
    p->reset();
}

// main is written out so that the test runs under BrovintaApplication and not the plain
// application QTEST_MAIN would create.
int main(int argc, char** argv) {
    BrovintaApplication app(argc, argv);
    LessonKeysTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_lesson_keys.moc"
