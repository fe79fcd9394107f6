/*
 * Drives the global history window, the student dialog and the student tab on the program's single
 * testing session. Each finished run must append one line to the list and to history.bin in the
 * working directory. Every test runs in a fresh temporary directory, so the log starts absent.
 * Every message box is recorded in m_boxes and answered OK without showing. The windows are built
 * once and shared, so cleanup() hides them and waits for the session's background history work
 * before the directory is removed. The tests cover clearing, unwritable and unreadable logs, the
 * non-modal find dialog's search order, the student part of each line, and logs of up to a million
 * lines loaded, appended and put out in the background.
 */
#include "Authentication.h"
#include "FileBytes.h"
#include "FindDialog.h"
#include "FinishRun.h"
#include "History.h"
#include "Look.h"
#include "MessageBox.h"
#include "PlatformErrors.h"
#include "StudentInfo.h"
#include "StudentTab.h"
#include "TestingSession.h"
#include "TextFile.h"
#include "TickGapMeter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Types like the keyboard, also the letters QTest::keyClicks cannot.
void typeText(QWidget* widget, const QString& text) {
    // Each character is sent as a key event carrying only its text, with Key_unknown as the key,
    // so Cyrillic and other letters arrive as if typed.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The bytes textfile::encode makes for one line. After the first run the whole log must equal
// this.
QByteArray ansiLine(const QString& line) {
    return textfile::encode({line});
}

// How a line starts for a run titled "T" with no student details; the number of right answers
// follows.
const QString kUnknownPrefix = QStringLiteral("Тест: T (студент - неизвестен) - правильных ответов: ");

quiz::TestingSession& session() {
    return quiz::TestingSession::program();
}

// Tests treat an empty result as success and the returned text as the error otherwise.
QString finishRun(const QString& title, int rightAnswers) {
    return finishRun(session(), title, rightAnswers);
}

// The link "История": the window shows, and the log is there once it has been read.
bool openHistory() {
    // Waits up to 15 s for the background read to finish, and returns false if it has not.
    History->showHistory();
    return QTest::qWaitFor([] { return !session().historyLoading(); }, 15000);
}

} // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void layoutAndMenu();
    void noLogShowsClearedThenFirstRunCreatesOneLine();
    void runsAccumulateUntilCleared();
    void clearingKeepsSearchBox();
    void unwritableLogKeepsLineInListOnly();
    void unreadableLogIsReportedAndWindowStaysHidden();
    void showingEmptiesSearchBoxAndDisablesFind();
    void findDialogIsNonModalAtSearchBoxCorner();
    void findSequence_data();
    void findSequence();
    void studentPartFromStudentTab();
    void bigLogLoadsInBackground_data();
    void bigLogLoadsInBackground();

private:
    // A menu action of the history window, found by object name: N1 clears, N3 puts the data out
    // and N4 opens the find dialog.
    QAction* action(const char* name) const {
        return History->findChild<QAction*>(QString::fromLatin1(name));
    }
    QPlainTextEdit* searchBox() const {
        return History->findChild<QPlainTextEdit*>(QStringLiteral("RichEdit1"));
    }
    // Types the search text into the dialog and presses "Найти далее"; returns the selected text,
    // or "fail" when the not-found message came instead.
    QString pressFindNext(const QString& text);

    // Every message request seen since init(), in order. pressFindNext() uses its growth to spot
    // the not-found message.
    QList<platform::MessageRequest> m_boxes;
    // The working directory of the current test, made in init() and removed in cleanup().
    QTemporaryDir* m_dir = nullptr;
    QString m_oldCwd;
    QWidget* m_studentPage = nullptr;
};

void HistoryWindowTest::initTestCase() {
    look::registerFonts();
    // Boxes are answered OK and recorded without ever showing, so none can block a test.
    platform::setMessageInterceptor([this](const platform::MessageRequest& r) {
        m_boxes << r;
        return platform::MbOk;
    });
    // The student tab is built on a plain widget. studentPartFromStudentTab() reads Label281 from
    // it and expects it to receive the dialog's fields.
    m_studentPage = new QWidget;
    m_studentPage->setObjectName(QStringLiteral("TabSheet6"));
    m_studentPage->resize(741, 360);
    studenttab::build(m_studentPage, quiz::TestingSession::program());
    // The windows are the program's globals, built on the same session that finishRun() uses.
    History = new THistory(quiz::TestingSession::program());
    History->FormCreate();
    StudentInfo = new TStudentInfo(quiz::TestingSession::program());
    Authentication = new TAuthentication(quiz::TestingSession::program());
}

// Only when the variable is set, two runs are finished and searched so the window and the find
// dialog can be saved as images.
void HistoryWindowTest::cleanupTestCase() {
    // For a look at the windows: BROVINTA_GRAB_DIR=/tmp/shots ./history_test
    const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR");
    if (!dir.isEmpty()) {
        QTemporaryDir cwd;
        QDir::setCurrent(cwd.path());
        finishRun("Карты Карно", 7);
        finishRun("Метод Квайна", 5);
        openHistory();
        History->N3Click();
        History->findDialog()->setFindText("Квайна");
        History->FindDialog1Find();
        (void)QTest::qWaitFor([] { return !History->searching(); }, 15000);
        QCoreApplication::processEvents();
        History->grab().save(dir + "/History.png");
        History->N4Click();
        History->findDialog()->grab().save(dir + "/FindDialog.png");
    }
    // Deletes and then nulls the globals.
    delete History;
    delete StudentInfo;
    delete Authentication;
    delete m_studentPage;
    History = nullptr;
    StudentInfo = nullptr;
    Authentication = nullptr;
}

// A fresh empty directory becomes current, so every test starts with no history.bin.
void HistoryWindowTest::init() {
    m_dir = new QTemporaryDir;
    m_oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_boxes.clear();
}

void HistoryWindowTest::cleanup() {
    // Waits for the session's background history work first, since it may still touch history.bin
    // in the directory about to be deleted.
    session().waitForHistoryWork();
    History->findDialog()->hide();
    History->hide();
    QDir::setCurrent(m_oldCwd);
    // Restores write permission on the log so the temporary directory can be removed after a test
    // that made it read-only.
    QFile::setPermissions(m_dir->filePath("history.bin"), QFile::ReadOwner | QFile::WriteOwner);
    delete m_dir;
}

QString HistoryWindowTest::pressFindNext(const QString& text) {
    auto* edit = History->findDialog()->findChild<QLineEdit*>(QStringLiteral("FindText"));
    auto* next = History->findDialog()->findChild<QPushButton*>(QStringLiteral("FindNext"));
    if (!edit || !next)
        return QStringLiteral("no dialog controls");
    edit->clear();
    typeText(edit, text);
    // A box that arrives after the press means the not-found message.
    const qsizetype before = m_boxes.size();
    QTest::mouseClick(next, Qt::LeftButton);
    // The search runs in the background.
    if (!QTest::qWaitFor([] { return !History->searching(); }, 15000))
        return QStringLiteral("the search did not end");
    // Lets the finished search's result reach the search box before the selection is read.
    QCoreApplication::processEvents();
    if (m_boxes.size() > before) {
        if (m_boxes.last().text != QStringLiteral("Не удается найти! Проверте правильно ли Вы ввели слово") ||
            m_boxes.last().buttons != platform::MbOk)
            return QStringLiteral("wrong message: ") + m_boxes.last().text;
        return QStringLiteral("fail");
    }
    const QTextCursor c = searchBox()->textCursor();
    // Returns the selected text and its start position, as in "word@16".
    return QStringLiteral("%1@%2").arg(c.selectedText()).arg(c.selectionStart());
}

void HistoryWindowTest::layoutAndMenu() {
    QVERIFY(openHistory());
    QVERIFY(QTest::qWaitForWindowExposed(History));
    QCOMPARE(History->windowTitle(), QStringLiteral("История"));
    // The client area is split from top to bottom: the list is 293 pixels, the strip 9 and the
    // search box 89, which adds up to 391.
    QCOMPARE(History->client()->size(), QSize(695, 391));
    auto* list = History->findChild<QListView*>(QStringLiteral("ListBox1"));
    QVERIFY(list);
    QCOMPARE(list->geometry(), QRect(0, 0, 695, 293));
    QCOMPARE(History->findChild<QWidget*>(QStringLiteral("SearchStrip"))->geometry(), QRect(0, 293, 695, 9));
    QCOMPARE(searchBox()->geometry(), QRect(0, 302, 695, 89));
    QVERIFY(searchBox()->isReadOnly());

    // Sizeable: the list takes what the window gains, the search box keeps its height.
    History->resize(History->width() + 100, History->height() + 50);
    // The 50 extra pixels of height go to the list: 293 + 50 = 343.
    QTRY_COMPARE(list->height(), 343);
    QCOMPARE(searchBox()->height(), 89);
    // Restores the size, since the window is shared with later tests.
    History->setClientSize(695, 391);

    const QList<QAction*> bar = History->menuBar()->actions();
    QCOMPARE(bar.size(), 2);
    QCOMPARE(bar[0]->objectName(), QStringLiteral("N1"));
    QCOMPARE(bar[0]->text(), QStringLiteral("Очистить историю"));
    QVERIFY(!bar[0]->menu());
    QCOMPARE(bar[1]->text(), QStringLiteral("Поиск"));
    const QList<QAction*> search = bar[1]->menu()->actions();
    QCOMPARE(search.size(), 2);
    QCOMPARE(search[0]->objectName(), QStringLiteral("N3"));
    QCOMPARE(search[0]->text(), QStringLiteral("Вывести данные для поиска"));
    QCOMPARE(search[1]->objectName(), QStringLiteral("N4"));
    QCOMPARE(search[1]->text(), QStringLiteral("Найти"));
    // Find stays disabled until data has been put out with N3.
    QVERIFY(!search[1]->isEnabled());
}

void HistoryWindowTest::noLogShowsClearedThenFirstRunCreatesOneLine() {
    QVERIFY(openHistory());
    QVERIFY(History->isVisible());
    // With no log the list shows the cleared message, and opening does not create the file.
    QCOMPARE(History->items(), QStringList{"История очищена!"});
    QVERIFY(!QFile::exists("history.bin"));

    QCOMPARE(finishRun("T", 4), QString());
    QCOMPARE(History->items().size(), 1);
    QVERIFY2(History->items()[0].startsWith(kUnknownPrefix + "4 Дата: "), qPrintable(History->items()[0]));
    // The first run writes exactly one line, byte for byte the list's line encoded.
    QCOMPARE(fileBytes("history.bin"), ansiLine(History->items()[0]));
}

void HistoryWindowTest::runsAccumulateUntilCleared() {
    // The list follows the log whether the window is shown or not.
    QCOMPARE(finishRun("T", 1), QString());
    QCOMPARE(finishRun("T", 2), QString());
    QCOMPARE(History->items().size(), 2);
    QVERIFY(History->items()[0].startsWith(kUnknownPrefix + "1 "));
    QVERIFY(History->items()[1].startsWith(kUnknownPrefix + "2 "));
    QVERIFY(!History->isVisible());

    QVERIFY(openHistory());
    QCOMPARE(History->items().size(), 2);
    // Clearing empties the list at once; the file is removed afterwards.
    action("N1")->trigger();
    QCOMPARE(History->items(), QStringList());
    // The file goes in the background, as another copy may be writing it.
    QTRY_VERIFY(!QFile::exists("history.bin"));
    // A reopened window with no log again shows only the cleared message.
    QVERIFY(openHistory());
    QCOMPARE(History->items(), QStringList{"История очищена!"});

    QCOMPARE(finishRun("T", 3), QString());
    QCOMPARE(History->items().size(), 1);
    QVERIFY(History->items()[0].startsWith(kUnknownPrefix + "3 "));
    // No box appeared at any step.
    QVERIFY(m_boxes.isEmpty());
}

void HistoryWindowTest::clearingKeepsSearchBox() {
    QCOMPARE(finishRun("T", 1), QString());
    QVERIFY(openHistory());
    action("N3")->trigger();
    // Puts the data out, then checks that clearing the history leaves both the search box and Find
    // as they were.
    const QString data = searchBox()->toPlainText();
    QVERIFY(data.startsWith(kUnknownPrefix + "1 "));
    action("N1")->trigger();
    QCOMPARE(searchBox()->toPlainText(), data);
    QVERIFY(action("N4")->isEnabled());
}

void HistoryWindowTest::unwritableLogKeepsLineInListOnly() {
    QCOMPARE(finishRun("T", 1), QString());
    const QByteArray old = fileBytes("history.bin");
    // A read-only log makes the next run fail with the file error text. The list still gains the
    // line and the file keeps its old bytes.
    QVERIFY(QFile::setPermissions("history.bin", QFile::ReadOwner));
    QVERIFY(finishRun("T", 2).startsWith("Cannot create file"));
    QCOMPARE(History->items().size(), 2);
    QVERIFY(History->items()[1].startsWith(kUnknownPrefix + "2 "));
    QCOMPARE(fileBytes("history.bin"), old);
}

void HistoryWindowTest::unreadableLogIsReportedAndWindowStaysHidden() {
    // A directory named history.bin cannot be read as the log. Opening reports it once as an error
    // box and leaves the window hidden.
    QVERIFY(QDir::current().mkdir("history.bin"));
    QVERIFY(openHistory());
    QVERIFY(!History->isVisible());
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].icon, platform::MsgIcon::Error);
    QVERIFY2(m_boxes[0].text.startsWith(
                 QStringLiteral("Cannot open file \"%1\". ").arg(QDir::current().filePath("history.bin"))),
             qPrintable(m_boxes[0].text));

    // At the end of a run nothing is written and the list keeps what it had.
    const QStringList before = History->items();
    QVERIFY(finishRun("T", 1).startsWith("Cannot open file"));
    QCOMPARE(History->items(), before);
}

// Bringing the open window to the front keeps the put-out data. Only showing it after it has been
// hidden empties the box and disables Find.
void HistoryWindowTest::showingEmptiesSearchBoxAndDisablesFind() {
    QCOMPARE(finishRun("T", 1), QString());
    QVERIFY(openHistory());
    action("N3")->trigger();
    QVERIFY(!searchBox()->toPlainText().isEmpty());
    QVERIFY(action("N4")->isEnabled());

    // Brought to the front while open: nothing changes.
    QVERIFY(openHistory());
    QVERIFY(!searchBox()->toPlainText().isEmpty());
    QVERIFY(action("N4")->isEnabled());

    History->hide();
    QVERIFY(openHistory());
    QCOMPARE(searchBox()->toPlainText(), QString());
    QVERIFY(!action("N4")->isEnabled());
}

void HistoryWindowTest::findDialogIsNonModalAtSearchBoxCorner() {
    QVERIFY(openHistory());
    action("N3")->trigger();
    action("N4")->trigger();
    FindDialog* dialog = History->findDialog();
    QCOMPARE(dialog->objectName(), QStringLiteral("FindDialog1"));
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QVERIFY(History->isEnabled());
    // The search box's right edge and top in the client area, used as a point on the screen.
    QCOMPARE(dialog->pos(), QPoint(695, 302));

    // Shown but unused options, as in the system dialog; nothing to find while the text is empty.
    QVERIFY(dialog->findChild<QCheckBox*>("WholeWord"));
    QVERIFY(dialog->findChild<QCheckBox*>("MatchCase"));
    QVERIFY(dialog->findChild<QRadioButton*>("Down")->isChecked());
    auto* next = dialog->findChild<QPushButton*>("FindNext");
    QCOMPARE(next->text(), QStringLiteral("Найти далее"));
    // Find next is enabled only while there is text to find.
    dialog->setFindText(QString());
    QVERIFY(!next->isEnabled());
    dialog->setFindText("x");
    QVERIFY(next->isEnabled());

    dialog->findChild<QPushButton*>("FindCancel")->click();
    QVERIFY(!dialog->isVisible());
}

void HistoryWindowTest::findSequence_data() {
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("outcomes");

    // Steps: "find:<text>" presses "Найти далее"; "put" puts the data out again.
    const QStringList three{"alpha Word", "beta word", "gamma WORD"};
    QTest::newRow("three occurrences, then failure, then from the start")
        << three << QStringList{"find:word", "find:word", "find:word", "find:word", "find:word"}
        << QStringList{"Word@6", "word@16", "WORD@27", "fail", "Word@6"};
    // Searching only goes down from the last match. "alpha" before position 22 fails once, and the
    // next press starts again from the top.
    QTest::newRow("text before the position fails once")
        << three << QStringList{"find:gamma", "find:alpha", "find:alpha"}
        << QStringList{"gamma@21", "fail", "alpha@0"};
    // Case is ignored and a match may lie inside a word. "ТЕСТ: " is 6 characters, so "арт" in
    // "Карты" starts at 7.
    QTest::newRow("options are ignored: case and word parts")
        << QStringList{"ТЕСТ: Карты"} << QStringList{"find:тест", "find:арт"}
        << QStringList{"ТЕСТ@0", "арт@7"};
    QTest::newRow("new data starts the search again")
        << three << QStringList{"find:word", "find:word", "put", "find:word"}
        << QStringList{"Word@6", "word@16", "-", "Word@6"};
    QTest::newRow("not in the data") << three << QStringList{"find:delta"} << QStringList{"fail"};
    // The box ends a paragraph at these and shows a no-break space as a space; every character
    // still counts once, so a match is selected where it lies.
    QTest::newRow("paragraph marks, a no-break space and a pair of surrogates")
        << QStringList{QStringLiteral("x\u2028y\u00a0\u2029 word"),
                       QStringLiteral("\ufdd0\ufdd1 \U0001F600 word")}
        << QStringList{"find:word", "find:word", "find:y z", "find:y "}
        << QStringList{"word@6", "word@17", "fail", "y @2"};
    // With no log the box holds only the cleared message, so the search fails.
    QTest::newRow("empty data") << QStringList{} << QStringList{"find:a"} << QStringList{"fail"};
}

void HistoryWindowTest::findSequence() {
    QFETCH(QStringList, log);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, outcomes);
    // The log is written as UTF-8 with a byte order mark and CRLF after each line. An empty log
    // list writes no file at all.
    if (!log.isEmpty()) {
        QFile f("history.bin");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((log.join("\r\n") + "\r\n").toUtf8().prepend("\xEF\xBB\xBF"));
    }
    QVERIFY(openHistory());
    action("N3")->trigger();
    action("N4")->trigger();
    for (int i = 0; i < steps.size(); ++i) {
        if (steps[i] == "put") {
            action("N3")->trigger();
            continue;
        }
        // mid(5) drops the "find:" prefix. A "put" step has the outcome "-" and is never compared.
        QCOMPARE(pressFindNext(steps[i].mid(5)), outcomes[i]);
        // The dialog stays open for the next press.
        QVERIFY(History->findDialog()->isVisible());
    }
}

void HistoryWindowTest::studentPartFromStudentTab() {
    QLabel* given = m_studentPage->findChild<QLabel*>("Label281");
    QVERIFY(given && given->isHidden());
    QCOMPARE(finishRun("T", 1), QString());
    QVERIFY(History->items().last().startsWith(kUnknownPrefix));

    // The dialog's fields go to the tab; course and subgroup are not part of the line.
    const char* texts[6] = {"Петров-Водкин", "Кузьма", "Сергеевич", "3", "ИВТ-21", "2"};
    for (int i = 0; i < 6; ++i) {
        auto* edit = StudentInfo->findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(i + 1));
        edit->clear();
        typeText(edit, QString::fromUtf8(texts[i]));
    }
    StudentInfo->show();
    // Button2 applies the fields and closes the dialog.
    QTest::mouseClick(StudentInfo->findChild<QPushButton*>("Button2"), Qt::LeftButton);
    QVERIFY(!StudentInfo->isVisible());
    QCOMPARE(finishRun("T", 2), QString());
    QVERIFY2(History->items().last().startsWith(
                 "Тест: T (Петров-Водкин Кузьма Сергеевич ИВТ-21) - правильных ответов: 2 Дата: "),
             qPrintable(History->items().last()));

    for (int i = 0; i < 6; ++i)
        StudentInfo->findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(i + 1))->clear();
    // With every field empty, the four parts joined by spaces leave the three spaces seen inside
    // the parentheses.
    StudentInfo->Button2Click();
    QCOMPARE(finishRun("T", 3), QString());
    QVERIFY(History->items().last().startsWith("Тест: T (   ) - правильных ответов: 3 Дата: "));
    QCOMPARE(History->items().size(), 3);
}

void HistoryWindowTest::bigLogLoadsInBackground_data() {
    QTest::addColumn<int>("lines");
    // Years of a school's classes, and ten times that (about 104 MB).
    QTest::newRow("100,000 lines") << 100000;
    QTest::newRow("1,000,000 lines") << 1000000;
}

void HistoryWindowTest::bigLogLoadsInBackground() {
    QFETCH(int, lines);
    QByteArray bytes("\xEF\xBB\xBF");
    // Each line is about a hundred bytes, so the reserve avoids growing the buffer repeatedly.
    bytes.reserve(qsizetype(lines) * 110);
    for (int i = 0; i < lines; ++i)
        bytes += "Тест: Карты Карно (Петров Кузьма Сергеевич ИВТ-21) - правильных ответов: " +
                 QByteArray::number(i % 10) + " Дата: 14.12.2026 Время: 9:05:07\r\n";
    // The search for CRLF starts before the final pair, so the match found is the one that ends
    // the next-to-last line. Two bytes past it begins the last line, taken with its CRLF.
    const QByteArray lastOld = bytes.mid(bytes.lastIndexOf("\r\n", bytes.size() - 3) + 2);
    QFile f("history.bin");
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();

    QElapsedTimer showing;
    showing.start();
    // Timed on its own, since showing must not wait for the read.
    History->showHistory();
    const qint64 showMs = showing.elapsed();
    // Starts measuring how long the event loop goes without a tick while the log loads.
    TickGapMeter loading;
    // Shown at once, saying what it is doing; nothing to put out yet.
    QVERIFY(History->isVisible());
    // During loading the list holds only a placeholder and N3 stays disabled.
    QCOMPARE(History->items(), QStringList{"Загрузка…"});
    QVERIFY(!action("N3")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!session().historyLoading(), 60000);
    const qint64 loadGap = loading.longestGapMs(), loadMs = loading.elapsedMs();
    QCOMPARE(History->itemCount(), lines);
    QVERIFY(action("N3")->isEnabled());

    TickGapMeter finishing;
    QCOMPARE(finishRun("T", 1), QString());
    const qint64 finishGap = finishing.longestGapMs(), finishMs = finishing.elapsedMs();
    // Nothing lost: every old line, then the new one, in the list and in the file.
    QCOMPARE(History->itemCount(), lines + 1);
    auto* list = History->findChild<QListView*>(QStringLiteral("ListBox1"));
    QCOMPARE(list->model()->rowCount(), lines + 1);
    // The last old line must come through the load unchanged, compared as UTF-8 with its CRLF
    // restored.
    QCOMPARE(list->model()->index(lines - 1, 0).data().toString().toUtf8() + "\r\n", lastOld);
    const QString added = list->model()->index(lines, 0).data().toString();
    QVERIFY(added.startsWith("Тест: T ("));
    // The run appends to the file and keeps the byte order mark and every old byte.
    QCOMPARE(fileBytes("history.bin"), bytes + added.toUtf8() + "\r\n");

    // Put out for a search: the box fills in the background and "Найти" waits for it. Hiding the
    // window stops it, and nothing arrives in the emptied box afterwards.
    if (lines <= 100000) {
        action("N3")->trigger();
        QVERIFY(History->puttingOut());
        History->hide();
        QVERIFY(openHistory());
        QVERIFY(!History->puttingOut());
        QTest::qWait(300);
        QCOMPARE(searchBox()->toPlainText(), QString());
        QVERIFY(!action("N4")->isEnabled());
    }
    TickGapMeter puttingOut;
    action("N3")->trigger();
    QVERIFY(History->puttingOut());
    QVERIFY(!action("N4")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!History->puttingOut(), 60000);
    const qint64 putOutGap = puttingOut.longestGapMs(), putOutMs = puttingOut.elapsedMs();
    QVERIFY(action("N4")->isEnabled());
    const QTextDocument* document = searchBox()->document();
    // Every line a paragraph, then the empty one after the last line break.
    QCOMPARE(document->blockCount(), lines + 2);
    // The first line is compared with its CRLF: from byte 3, after the byte order mark, up to and
    // including the first CRLF.
    QCOMPARE(document->firstBlock().text().toUtf8() + "\r\n", bytes.mid(3, bytes.indexOf("\r\n") - 1));
    QCOMPARE(document->findBlockByNumber(lines).text(), added);
    if (lines <= 100000)
        QCOMPARE(searchBox()->toPlainText(), History->items().join(u'\n') + u'\n');
    // A match in the last line is selected where it lies.
    action("N4")->trigger();
    // The only match of the new line's start is in the last line, so it must be selected at that
    // block's position.
    QCOMPARE(pressFindNext(QStringLiteral("Тест: T (")),
             QStringLiteral("Тест: T (@%1").arg(document->findBlockByNumber(lines).position()));

    qInfo("%d lines: showing the window %lld ms; longest gap between 10 ms ticks %lld ms of %lld loading, "
          "%lld ms of %lld finishing a run, %lld ms of %lld putting the log out",
          lines, showMs, loadGap, loadMs, finishGap, finishMs, putOutGap, putOutMs);
    // Reading the log, or putting a million lines into the box at once, on the window's thread
    // stops the ticks for seconds (3.9 s putting out, against slices of 20 to 170 ms); on a loaded
    // machine the slices grow as well (1.6 s seen), so the bound is a share of the time taken.
    QVERIFY2(loadGap < TickGapMeter::boundMs(loadMs), qPrintable(QString::number(loadGap)));
    QVERIFY2(finishGap < TickGapMeter::boundMs(finishMs), qPrintable(QString::number(finishGap)));
    QVERIFY2(putOutGap < TickGapMeter::boundMs(putOutMs), qPrintable(QString::number(putOutGap)));
}

// A full application, since the test shows widgets.
QTEST_MAIN(HistoryWindowTest)
#include "tst_history.moc"
