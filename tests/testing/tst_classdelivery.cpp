// The class results folder from the program's side: the setting in the settings file, the record
// of a finished run on its way to the folder, the drop box's rights and the teacher's window.
#include "Authentication.h"
#include "ClassCharts.h"
#include "ClassChecks.h"
#include "ClassDelivery.h"
#include "ClassFolder.h"
#include "ClassResults.h"
#include "DeliveryChild.h"
#include "DeliveryNotices.h"
#include "FileBytes.h"
#include "HangingSync.h"
#include "LockHolder.h"
#include "MessageBox.h"
#include "PasswordStore.h"
#include "PendingLines.h"
#include "StudentTab.h"
#include "SystemServices.h"
#include "TestRun.h"
#include "TestingSession.h"
#include "TextFile.h"
#include "TickGapMeter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quiz;

namespace {

// Lists only the names of plain files ending in .json, without their paths, so the stray files
// some tests add and any subfolder, such as a term's, are not counted as records.
QStringList recordsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files);
}

// Three questions; the file's right variants are 1, 2 and 3. UTF-8, so with its byte-order mark.
const QByteArray kTest =
    "\xEF\xBB\xBFЛогика\n__________\nВопрос 1\nа\nб\nв\n1\n__________\nВопрос 2\nа\nб\nв\n2\n"
    "__________\nВопрос 3\nа\nб\nв\n3\n";

// Builds a record as a delivered run would carry it, with fixed values wherever a test does not
// care. The hash is of the text "x", which matches no test in the program folder. Tests that need
// a known test set testSha256 themselves.
ClassRecord record(const QString& surname, const QString& group, const QString& test, int right,
                   const QDateTime& finished, QList<RecordAnswer> answers = {}) {
    // The fields left unset keep whatever defaults ClassRecord gives them;
    // teacherWindowShowsTheFolder sets delivered by hand where the checks look at it.
    ClassRecord r;
    // A fresh id each call, so every record gets its own file name when written as id + ".json";
    // tests that want a collision copy an id over on purpose.
    r.id = newRecordId();
    r.version = QStringLiteral("0.1");
    r.testTitle = test;
    r.testFile = QStringLiteral("Test_0.tr");
    r.testSha256 = sha256Hex("x");
    // Every record's given name is Анна whatever the surname, which is why rows later read "Петров
    // Анна" even where a class list says Пётр.
    r.student = {surname, QStringLiteral("Анна"), QString(), QStringLiteral("1"), group, QString()};
    r.studentNamed = true;
    r.account = QStringLiteral("user");
    r.host = QStringLiteral("lab-01");
    // The run started five minutes before it finished, so started is never after finished.
    r.started = finished.addSecs(-300);
    r.finished = finished;
    r.answers = answers;
    // With no answers the count is 3, to match kTest; with answers it is their number, e.g. 14 for
    // the long test in testsOfOneTitleStayApart.
    r.questionCount = answers.isEmpty() ? 3 : int(answers.size());
    r.rightCount = right;
    return r;
}

// Types text one character at a time as press and release events that carry the character as their
// text, with no key code, so Cyrillic letters reach a line edit whatever the keyboard layout.
void type(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Runs `command` through sh as another user with numeric ids; the exit code, or -1.
int runAs(uint uid, uint gid, const QString& groups, const QString& command, const QStringList& args = {}) {
    // setpriv changes the real and effective ids before running sh, so the command runs with only
    // the rights of the numeric uid and gid given.
    QProcess p;
    QStringList argv{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid)};
    // An empty group list clears every supplementary group, so the child keeps none of root's. A
    // teacher is run with the folder's group as its only extra group.
    argv << (groups.isEmpty() ? QStringLiteral("--clear-groups") : QStringLiteral("--groups=") + groups);
    // The second "sh" fills $0, so the entries of args become $1, $2 and so on, and the commands
    // quote them as "$1" to keep paths with blanks whole.
    argv << QStringLiteral("sh") << QStringLiteral("-c") << command << QStringLiteral("sh") << args;
    p.start(QStringLiteral("setpriv"), argv);
    // A child that hangs is killed after 30 seconds and counts as a failure (-1), so a stuck
    // command cannot stall the suite.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    // A crash gives -1 rather than whatever exit code Qt reports for it, so callers testing != 0
    // still see a failure.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A named account of this computer that is nobody's login: the tests act as two students and
// need names, for the check of a file's owner.
struct Account {
    // Numeric ids as getpwnam returned them, for setpriv, and the name for comparing against a
    // record's account.
    uint uid = 0, gid = 0;
    QString name;
};
// Walks a fixed list of usual system account names and keeps the first `count` that exist and are
// not uid 0. It can return fewer than asked for, and callers skip the test then.
QList<Account> spareAccounts(int count) {
    QList<Account> found;
    for (const char* name : {"daemon", "bin", "sys", "games", "man", "lp", "mail", "news", "nobody"}) {
        const passwd* pw = ::getpwnam(name);
        // The size check keeps the list at `count` entries even when more names exist, e.g. two of
        // daemon, bin, sys and so on.
        if (pw && pw->pw_uid != 0 && found.size() < count)
            found << Account{uint(pw->pw_uid), uint(pw->pw_gid), QString::fromLatin1(name)};
    }
    return found;
}

// The kinds of a record's remarks in the order checkRecords added them. Tests compare them either
// with contains or as a whole list.
QList<RecordRemark::Kind> kindsOf(const ClassRecord& r) {
    QList<RecordRemark::Kind> kinds;
    for (const RecordRemark& m : r.remarks)
        kinds << m.kind;
    return kinds;
}

} // namespace

// The test class. Qt runs each private slot as a test, with init before and cleanup after every
// one, and the *_data slots supply rows for the test of the same name.
class ClassDeliveryTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests; every later test shares the single program session it sets up.
    void initTestCase();
    // Runs before each test and gives it a fresh program folder, outbox and message log.
    void init();
    // Runs after each test and waits for work in flight before the test's folders are removed.
    void cleanup();

    // Rows of settings file bytes before and after the results folder is written, including line
    // ends, encodings and sections unrelated to the folder.
    void settingKeepsEveryOtherByte_data();
    void settingKeepsEveryOtherByte();
    void teacherPasswordGuardsTheFolder();
    void folderWaitsForAnotherCopysLock();
    void noFolderNoRecord();
    void finishDeliversTheRun();
    void unreadableSettingsKeepTheRecord();
    void unreachableFolderWaitsForTheNextStart_data();
    void unreachableFolderWaitsForTheNextStart();
    void silentShareNeverFreezesTheWindow();
    void exitLeavesARecordTheDiskHolds();
    void startTellsOfWaitingRecords();
    // Runs only as root: it checks file rights by acting as other numeric users through setpriv.
    void dropBoxKeepsStudentsApart();
    // One row per way a student could misuse the drop box, each named for what the teacher's
    // checks must show.
    void studentAttacksAreSeen_data();
    void studentAttacksAreSeen();
    void teacherWindowShowsTheFolder();
    void teacherWindowNeverBlocks();
    void testsOfOneTitleStayApart();
    void classListAndStudents();
    void newTermKeepsTheDropBoxShape();

private:
    // The one program session that the whole executable shares, so state such as the delivery
    // queue carries over between tests unless init and cleanup reset it.
    static TestingSession& session() { return TestingSession::program(); }
    // The session's delivery, which holds the outbox, the time limit and the deliverer in use;
    // init sets the first two again before each test.
    static ClassDelivery& delivery() { return session().classDelivery(); }
    void startRun();
    void finishRun(const QList<int>& answers);
    // The session's history log and waiting lines, out of the way.
    QTemporaryDir m_work;
    // Held through a pointer so init can make a new directory and cleanup can drop it, removing
    // the test's files before the next test begins.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The program folder, holding Test_0.tr and the settings, and this account's outbox for
    // records that wait; both lie inside m_dir.
    QString m_program, m_outbox;
    // Every message the program tried to show during the test, in order, captured by the
    // interceptor set in init.
    QList<platform::MessageRequest> m_messages;
    // The widget the student tab is built on; it lives as long as the test object, because the
    // session stays wired to it.
    QWidget m_studentPage;
};

// Runs once before all tests: it moves the working directory into a temporary folder so the
// session's own files land there and not in the source tree.
void ClassDeliveryTest::initTestCase() {
    // The history log is written relative to the current directory; moving there keeps it out of
    // the way, as the comment on m_work says.
    QVERIFY(QDir::setCurrent(m_work.path()));
    history::setPendingFolder(m_work.filePath(QStringLiteral("pending")));
    // Builds the student tab on the spare widget, so the session gets the same connections it has
    // in the program when a run starts and ends.
    studenttab::build(&m_studentPage, quiz::TestingSession::program());
    // As the testing tab shows them.
    classui::showDeliveryNotices(delivery(), this);
}

void ClassDeliveryTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_program = m_dir->filePath(QStringLiteral("program"));
    m_outbox = m_dir->filePath(QStringLiteral("outbox"));
    QVERIFY(QDir().mkpath(m_program));
    writeFile(m_program + QStringLiteral("/Test_0.tr"), kTest);
    // Points the teacher settings at this test's program folder, so writeResultsFolderSetting and
    // readResultsFolderSetting use its settings file.
    teacher::setProgramFolder(m_program);
    delivery().setOutbox(m_outbox);
    // A 2-second limit on how long a finished run waits for its delivery before the student is
    // told; some tests shorten it to 100 or 300 ms.
    delivery().setTimeLimitMs(2000);
    m_messages.clear();
    // Each message is recorded and answered OK straight away, so no modal box stops a test; tests
    // then count and read m_messages.
    platform::setMessageInterceptor([this](const platform::MessageRequest& r) {
        m_messages << r;
        return platform::MbOk;
    });
}

// Runs after every test and waits up to 20 seconds for deliveries to finish, since a delivery
// still writing into m_dir would fail once the directory is removed.
void ClassDeliveryTest::cleanup() {
    QVERIFY(delivery().waitUntilIdle(20000));
    // History work may still be writing files; waiting keeps it from spilling into the next test.
    session().waitForHistoryWork();
    // The empty interceptor is set before the folder goes, so messages raised during teardown no
    // longer go to m_messages.
    platform::setMessageInterceptor({});
    teacher::setProgramFolder(QString());
    m_dir.reset();
}

// Each row gives the settings file before, the folder to write, and the exact bytes expected
// afterwards. An empty "before" means the file does not exist.
void ClassDeliveryTest::settingKeepsEveryOtherByte_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("after");
    // A file with a comment and a password section; writing the folder must leave these bytes as
    // they are and add the section at the end.
    const QByteArray pas = "; teacher\r\n[Pas]\r\nPass=$argon2id$v=19$abc\r\n";
    QTest::newRow("no file") << QByteArray() << "/srv/results"
                             << QByteArray("[Class]\r\nResultsFolder=/srv/results\r\n");
    QTest::newRow("password kept") << pas << "/srv/results"
                                   << pas + "[Class]\r\nResultsFolder=/srv/results\r\n";
    // The section and key are found without regard to case and rewritten in place with the
    // canonical spelling, the blanks around = are dropped, the LF line ends and the following
    // section stay.
    QTest::newRow("replaced in place, LF kept")
        << QByteArray("[class]\nresultsfolder = /old\n[Pas]\nPass=1\n") << "/new"
        << QByteArray("[class]\nResultsFolder=/new\n[Pas]\nPass=1\n");
    // With a byte-order mark the file stays UTF-8 and the Cyrillic folder name is written in UTF-8
    // after the mark.
    QTest::newRow("Cyrillic in a UTF-8 file")
        << QByteArray("\xEF\xBB\xBF[Pas]\r\nPass=1\r\n") << "/srv/Класс 7"
        << QByteArray("\xEF\xBB\xBF[Pas]\r\nPass=1\r\n[Class]\r\n"
                      "ResultsFolder=/srv/Класс 7\r\n");
    // Without a byte-order mark the value is written in the file's single-byte code page, so the
    // expected bytes differ from the UTF-8 ones of the row above.
    QTest::newRow("Cyrillic in a code-page file")
        << QByteArray("[Pas]\r\nPass=1\r\n") << "/srv/Класс"
        << QByteArray("[Pas]\r\nPass=1\r\n[Class]\r\nResultsFolder=/srv/\xCA\xEB\xE0\xF1\xF1\r\n");
    // A value that begins or ends with blanks is wrapped in double quotes so that reading it back
    // keeps them; the read check in the test confirms " /b ".
    QTest::newRow("blanks around the value are quoted")
        << QByteArray("[Class]\r\nResultsFolder=/a\r\n") << " /b "
        << QByteArray("[Class]\r\nResultsFolder=\" /b \"\r\n");
}

// Writes the folder into the row's file and checks both the exact bytes and that reading the
// setting back gives the folder unchanged.
void ClassDeliveryTest::settingKeepsEveryOtherByte() {
    QFETCH(QByteArray, before);
    QFETCH(QString, folder);
    QFETCH(QByteArray, after);
    // The settings path is derived from the program folder; only rows with bytes write the file
    // first, so "no file" starts with none.
    const QString ini = teacher::settingsPathIn(m_program);
    if (!before.isEmpty())
        writeFile(ini, before);
    writeResultsFolderSetting(m_program, folder);
    QCOMPARE(fileBytes(ini), after);
    QCOMPARE(readResultsFolderSetting(m_program), folder);
}

// The folder is set only after the teacher password; the dialog's later showings, for authoring,
// do not run the task of an earlier one.
void ClassDeliveryTest::teacherPasswordGuardsTheFolder() {
    // The password dialog is built on the program session and set up by calling its creation
    // handler directly, as opening the form would.
    TAuthentication dialog(quiz::TestingSession::program());
    dialog.FormCreate();
    const QString folder = m_dir->filePath(QStringLiteral("class"));
    int asked = 0;
    // Replaces the folder picker: it counts its calls and always returns the test's class folder,
    // so no real file dialog opens.
    classui::setFolderChooser([&](QWidget*, const QString&) {
        ++asked;
        return folder;
    });
    // Puts the real picker back however the test ends, so later tests do not get this lambda.
    const auto restore = qScopeGuard([] { classui::setFolderChooser({}); });
    // One login: either open the dialog with the folder task attached or open it plainly, type the
    // password, press the button, and wait up to 30 seconds for the check to finish.
    const auto logIn = [&](const QString& password, bool forFolder) {
        if (forFolder)
            dialog.showFor([&dialog] { classui::askForResultsFolder(&dialog); });
        else
            dialog.showOrRaise();
        type(dialog.Edit2, password);
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isChecking(), 30000);
    };
    // A wrong password: the picker is never called, the setting stays empty, and exactly one
    // message, the refusal, is shown.
    logIn(QStringLiteral("неверный"), true);
    QCOMPARE(asked, 0);
    QCOMPARE(readResultsFolderSetting(m_program), QString());
    QCOMPARE(m_messages.size(), 1);

    // The right password runs the attached task once: the picker is asked, a second message
    // confirms the folder, the setting holds it and the dialog is hidden.
    logIn(QStringLiteral(BROVINTA_DEFAULT_PASSWORD), true);
    QCOMPARE(asked, 1);
    // The confirming message may come after the check ends, as folderWaitsForAnotherCopysLock
    // shows, so the test waits for it.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 2, 15000);
    QCOMPARE(readResultsFolderSetting(m_program), folder);
    QVERIFY(!dialog.isVisible());

    // A task is attached and the dialog is hidden without logging in; the next plain login must
    // not run that stale task, so asked stays 1 rather than 11.
    dialog.showFor([&asked] { asked += 10; });
    dialog.hide();
    logIn(QStringLiteral(BROVINTA_DEFAULT_PASSWORD), false);
    QCOMPARE(asked, 1);
}

// Another copy holding the settings file's lock: the window keeps answering while the setting
// waits for it, and the outcome shows once the lock is free.
void ClassDeliveryTest::folderWaitsForAnotherCopysLock() {
    // The picker again returns a fixed folder; the real one is put back at the end by the guard.
    const QString folder = m_dir->filePath(QStringLiteral("class"));
    classui::setFolderChooser([&](QWidget*, const QString&) { return folder; });
    const auto restore = qScopeGuard([] { classui::setFolderChooser({}); });
    QWidget window;
    // A helper process takes the lock file next to the settings file and holds it, standing in for
    // another copy of the program.
    LockHolder other;
    // Starting fails if the helper could not take the lock within 3000, which would make the rest
    // of the test meaningless.
    QVERIFY(other.start(teacher::settingsPathIn(m_program) + QStringLiteral(".lock"), 3000));
    // Starts measuring the window thread's event loop before the request, so any stall while the
    // setting waits for the lock shows up as a long gap.
    TickGapMeter meter;
    // Returns at once: the busy cursor and the absence of any message prove the write has not
    // finished yet and is waiting for the lock.
    classui::askForResultsFolder(&window);
    QCOMPARE(window.cursor().shape(), Qt::BusyCursor);
    QVERIFY(m_messages.isEmpty());
    // The confirmation comes only after the helper lets go, so up to 15 seconds are allowed.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 15000);
    // Both numbers are read at the moment the message arrived, before the checks that follow can
    // add time of their own.
    const qint64 gap = meter.longestGapMs(), took = meter.elapsedMs();
    // The confirming text is a fixed sentence followed by a line break and the folder path.
    QCOMPARE(m_messages[0].text, QStringLiteral("Результаты тестов будут собираться в папке\n") + folder);
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(readResultsFolderSetting(m_program), folder);
    // Stops the helper; finish reports whether it exited as expected.
    QVERIFY(other.finish());
    // Writing on the window's thread stops the ticks for as long as the lock is held.
    QVERIFY2(gap < TickGapMeter::boundMs(took), qPrintable(QStringLiteral("%1 ms of %2").arg(gap).arg(took)));
}

// A run over kTest begun as the testing tab begins one.
void ClassDeliveryTest::startRun() {
    // A fixed seed of 7 gives the same question order on every run, so finishDeliversTheRun can
    // read it back through order().
    QRandomGenerator random(7);
    // Loading the test file from the program folder starts the run, as the testing tab does.
    session().loadTestFile(m_program + QStringLiteral("/Test_0.tr"), random);
    QCOMPARE(session().run().state(), TestRun::State::Running);
}

// Starts a run and answers one question per entry; with kTest's three questions, three answers
// must leave it Finished.
void ClassDeliveryTest::finishRun(const QList<int>& answers) {
    startRun();
    for (int a : answers)
        session().answer(a);
    QCOMPARE(session().run().state(), TestRun::State::Finished);
}

// Without a folder the program behaves as it always did: no record anywhere, no message.
void ClassDeliveryTest::noFolderNoRecord() {
    // A short limit, so any message about waiting would come well within the 300 ms the test then
    // waits.
    delivery().setTimeLimitMs(100);
    finishRun({1, 1, 1});
    QVERIFY(delivery().waitUntilIdle(20000));
    // After the delivery is idle, a further 300 ms gives a late message or file time to appear
    // before the checks.
    QTest::qWait(300);
    // The outbox may not even exist; if it does, it must hold nothing.
    QVERIFY(!QFileInfo::exists(m_outbox) || QDir(m_outbox).isEmpty());
    QVERIFY(m_messages.isEmpty());
}

void ClassDeliveryTest::finishDeliversTheRun() {
    // A class folder that exists, written to the settings before the run, so the finished run goes
    // straight there.
    const QString folder = m_dir->filePath(QStringLiteral("class"));
    QVERIFY(QDir().mkpath(folder));
    writeResultsFolderSetting(m_program, folder);
    // The six student fields in dialog order, read back below one by one to catch any two swapped.
    session().setStudent({QStringLiteral("Сидоров"), QStringLiteral("Иван"), QStringLiteral("Петрович"),
                          QStringLiteral("2"), QStringLiteral("ИВТ-21"), QStringLiteral("1")});
    startRun();
    const TestRun& run = session().run();
    // The order in which the questions were shown, as indexes into the file; the seed in startRun
    // fixes it.
    const QList<int> order = run.order();
    session().answer(1);
    session().answer(0);
    // Question i of the file (counted from 0) has its right variant at i + 1, so the third
    // question shown, with index order[2], is answered right with order[2] + 1; e.g. for order {2,
    // 0, 1} that is variant 2 of question 1.
    session().answer(order[2] + 1); // the third question shown, answered right
    QVERIFY(delivery().waitUntilIdle(20000));
    QTest::qWait(200);
    // A delivery within the time limit tells the student nothing.
    QVERIFY(m_messages.isEmpty());
    const QStringList names = recordsIn(folder);
    QCOMPARE(names.size(), 1);
    // The one .json file in the folder is parsed back into a record for the field checks.
    const ClassRecord r = recordFromJson(fileBytes(folder + u'/' + names[0]));
    QCOMPARE(r.testTitle, QStringLiteral("Логика"));
    QCOMPARE(r.testFile, QStringLiteral("Test_0.tr"));
    // The hash is of the whole file as loaded, byte-order mark included, not of the "x" that the
    // record helper uses.
    QCOMPARE(r.testSha256, sha256Hex(kTest));
    QVERIFY(r.studentNamed);
    // Each of the dialog's fields where it belongs.
    QCOMPARE(r.student[Surname], QStringLiteral("Сидоров"));
    QCOMPARE(r.student[GivenName], QStringLiteral("Иван"));
    QCOMPARE(r.student[Patronymic], QStringLiteral("Петрович"));
    QCOMPARE(r.student[Course], QStringLiteral("2"));
    QCOMPARE(r.student[Group], QStringLiteral("ИВТ-21"));
    QCOMPARE(r.student[Subgroup], QStringLiteral("1"));
    QCOMPARE(r.questionCount, 3);
    QCOMPARE(r.rightCount, run.rightCount());
    QCOMPARE(r.answers.size(), 3);
    // The chosen variants in the order shown: 1 and 0 as answered, then the right one for the
    // third question shown.
    const int chosen[3] = {1, 0, order[2] + 1};
    // Each answer keeps its shown position, the question's index in the file, the choice, and the
    // right variant, which for kTest is the index plus 1.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(r.answers[i].index, order[i]);
        QCOMPARE(r.answers[i].chosen, chosen[i]);
        QCOMPARE(r.answers[i].right, order[i] + 1);
    }
    QVERIFY(r.started.isValid() && r.started <= r.finished);
    // Once delivered, the record leaves the outbox, so nothing is left waiting.
    QVERIFY(QDir(m_outbox).isEmpty());
}

// A settings file that cannot be read may name a folder: the record is kept, not dropped.
void ClassDeliveryTest::unreadableSettingsKeepTheRecord() {
    // The section header lacks its closing bracket, so the file cannot be read even though it
    // looks as if it names a folder.
    const QString ini = teacher::settingsPathIn(m_program);
    writeFile(ini, "[Class\r\nResultsFolder=/x\r\n");
    finishRun({1, 2, 3});
    // The student is told once that the record was kept, and it waits in the outbox rather than
    // being dropped.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 10000);
    QCOMPARE(waitingRecords(m_outbox), 1);

    const QString folder = m_dir->filePath(QStringLiteral("class"));
    QVERIFY(QDir().mkpath(folder));
    // The broken file is removed before writing, so the new setting is written into a fresh file.
    QVERIFY(QFile::remove(ini));
    writeResultsFolderSetting(m_program, folder);
    // Stands for the next start of the program, which tries again to send whatever waits in the
    // outbox.
    delivery().deliverWaiting();
    QVERIFY(delivery().waitUntilIdle(20000));
    QCOMPARE(recordsIn(folder).size(), 1);
    QCOMPARE(waitingRecords(m_outbox), 0);
}

void ClassDeliveryTest::unreachableFolderWaitsForTheNextStart_data() {
    // false leaves the folder missing; true makes it exist but leaves no room in it.
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("missing folder") << false;
    QTest::newRow("full disk") << true;
}

void ClassDeliveryTest::unreachableFolderWaitsForTheNextStart() {
    QFETCH(bool, fullDisk);
    const QString folder = m_dir->filePath(QStringLiteral("class"));
    writeResultsFolderSetting(m_program, folder);
    std::function<void()> mend;
    // A full disk is made by mounting a 4 KiB tmpfs over the folder, which needs root, and then
    // filling it.
    if (fullDisk) {
        QVERIFY(QDir().mkpath(folder));
        if (::geteuid() != 0 ||
            ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=4k") != 0)
            QSKIP("a full disk needs root and a tmpfs mount");
        // Fills the 4 KiB disk: the write is cut short on purpose.
        (void)writeAll(folder + QStringLiteral("/filler"), QByteArray(64 * 1024, 'x'));
        // Mending removes the filler so there is room again, while the missing-folder case mends
        // by creating the folder.
        mend = [folder] { QVERIFY(QFile::remove(folder + QStringLiteral("/filler"))); };
    } else {
        mend = [folder] { QVERIFY(QDir().mkpath(folder)); };
    }
    // Unmounts the tmpfs on every way out of the test; the lazy detach lets the unmount go ahead
    // even if something still has a file open there.
    const auto unmount = qScopeGuard([&] {
        if (fullDisk)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    });

    finishRun({1, 2, 3});
    // The run ends with the folder out of reach: one message says the result was kept on this
    // computer and the record waits in the outbox.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 10000);
    QVERIFY(m_messages[0].text.contains(QStringLiteral("сохранен на этом компьютере")));
    QCOMPARE(waitingRecords(m_outbox), 1);
    QVERIFY(recordsIn(folder).isEmpty());

    // The next start: the record arrives, once, however often it is tried.
    mend();
    // Two starts in a row with the folder mended: the first delivers, and the second must find
    // nothing to send and add no second copy.
    for (int start = 0; start < 2; ++start) {
        delivery().deliverWaiting();
        QVERIFY(delivery().waitUntilIdle(20000));
    }
    QCOMPARE(recordsIn(folder).size(), 1);
    QCOMPARE(waitingRecords(m_outbox), 0);
    // Neither successful start adds a message; the only one is the earlier one about the kept
    // result.
    QCOMPARE(m_messages.size(), 1);
}

// A share whose server does not answer: the window keeps ticking, the student is told at the time
// limit that the result is kept, and the delivery ends on its own once the share answers.
void ClassDeliveryTest::silentShareNeverFreezesTheWindow() {
    const QString folder = m_dir->filePath(QStringLiteral("class"));
    QVERIFY(QDir().mkpath(folder));
    writeResultsFolderSetting(m_program, folder);
    // A promise shared through a shared_future, so the deliverer, which may run on another thread
    // and outlive this scope, can wait on a copy.
    auto answer = std::make_shared<std::promise<void>>();
    std::shared_future<void> answered = answer->get_future().share();
    // Bounded, so that a delivery run on the window's thread stops it for seconds instead of for
    // ever.
    delivery().setDeliverer([answered](const QString& outbox, const QString& folder) {
        // Waits at most 3 seconds for the share to answer, then delivers as usual; the bound keeps
        // a deliverer run on the window thread from blocking for ever.
        answered.wait_for(std::chrono::seconds(3));
        return deliverOutbox(outbox, folder);
    });
    // On the way out the promise is fulfilled and the usual deliverer is put back.
    const auto restore = qScopeGuard([&] {
        answer->set_value();
        delivery().setDeliverer({});
    });
    // With a 300 ms limit the student must be told while the deliverer is still waiting, so the
    // message and the blocked share overlap.
    delivery().setTimeLimitMs(300);

    // Measures the window thread's event-loop gaps from before the run ends until the message has
    // come.
    const TickGapMeter meter;
    finishRun({1, 2, 3});
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 10000);
    const qint64 longest = meter.longestGapMs(), took = meter.elapsedMs();
    QVERIFY2(longest < TickGapMeter::boundMs(took),
             qPrintable(QStringLiteral("the window was blocked %1 ms of %2").arg(longest).arg(took)));
    // The message cannot come before the 300 ms limit, so took must be at least that.
    QVERIFY(took >= 300);
    QVERIFY(m_messages[0].text.contains(QStringLiteral("сохранен на этом компьютере")));
    QCOMPARE(waitingRecords(m_outbox), 1);

    // The share answers: the waiting deliverer goes on and delivers the kept record.
    answer->set_value();
    // set_value may be called only once on a std::promise, a second call throwing
    // std::future_error, so the guard gets a new one to fulfil on its way out.
    answer = std::make_shared<std::promise<void>>(); // the guard's own
    QVERIFY(delivery().waitUntilIdle(20000));
    QCOMPARE(recordsIn(folder).size(), 1);
    QCOMPARE(waitingRecords(m_outbox), 0);
    // A short wait after idle, in case a second message would still come; there must be none.
    QTest::qWait(100);
    QCOMPARE(m_messages.size(), 1);
}

// Storage that never finishes a write (every fsync hangs) while the program closes: the exit waits
// its two seconds, and the record is in the outbox by then, so that the next start (another
// process, with a disk that answers) delivers it. The hung delivery, let go at last, adds no copy.
void ClassDeliveryTest::exitLeavesARecordTheDiskHolds() {
    const QString folder = m_dir->filePath(QStringLiteral("class"));
    QVERIFY(QDir().mkpath(folder));
    writeResultsFolderSetting(m_program, folder);
    // Storage whose syncs hang until released, as the comment on the test says.
    HangingSync storage;
    // Releases the hung syncs and waits for the delivery and the history work, whatever the
    // outcome of the test, so the next test does not start with them still running.
    const auto restore = qScopeGuard([&] {
        storage.release();
        (void)delivery().waitUntilIdle(30000);
        session().waitForHistoryWork(); // its line's sync hangs as well
    });

    finishRun({1, 2, 3});
    // The test goes on only once a delivery has reached a sync that hangs.
    QTRY_VERIFY_WITH_TIMEOUT(storage.entered(), 10000);
    QElapsedTimer clock;
    clock.start();
    // Waiting as long as the program waits at exit must end with false, the delivery still not
    // done, and not block for good.
    QVERIFY(!delivery().waitUntilIdle(TestingSession::ExitWaitMs));
    const qint64 ms = clock.elapsed();
    // The wait must end close to ExitWaitMs; 3 seconds are allowed beyond it for slow machines.
    QVERIFY2(ms < TestingSession::ExitWaitMs + 3000, qPrintable(QString::number(ms)));
    // By then the record is held in the outbox and has not reached the folder, so a later process
    // can still send it.
    QCOMPARE(waitingRecords(m_outbox), 1);
    QVERIFY(recordsIn(folder).isEmpty());

    // This test's own executable with --deliver runs as a separate process, the next start, which
    // main hands to runDeliveryChild; exit code 0 means the delivery worked.
    QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(),
                               {QStringLiteral("--deliver"), m_outbox, folder}),
             0);
    QCOMPARE(recordsIn(folder).size(), 1);
    QCOMPARE(waitingRecords(m_outbox), 0);
    // Letting the hung delivery go on must not add a second copy, as the two counts after it show.
    storage.release();
    QVERIFY(delivery().waitUntilIdle(20000));
    QCOMPARE(recordsIn(folder).size(), 1);
    QCOMPARE(waitingRecords(m_outbox), 0);
}

// Records of an earlier run that still wait at a later start: the student is told once per start;
// once they are delivered, nothing more is said. The teacher's window names the folder it reads and
// what waits in this account's outbox.
void ClassDeliveryTest::startTellsOfWaitingRecords() {
    const QString folder = m_dir->filePath(QStringLiteral("class"));
    // The folder is named in the settings but is created only near the end of the test, so the
    // record cannot be delivered until then.
    writeResultsFolderSetting(m_program, folder); // not there yet
    // A record kept in the outbox as if left from an earlier run.
    keepRecord(m_outbox, record(QStringLiteral("Ждущий"), QStringLiteral("Г"), QStringLiteral("Т"), 1,
                                QDateTime::currentDateTime()));
    // Two starts with the folder still missing: each adds exactly one message saying records are
    // waiting, and nothing more once the attempt is over.
    for (int start = 1; start <= 2; ++start) {
        delivery().deliverWaiting();
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), start, 10000);
        QVERIFY(m_messages.last().text.contains(QStringLiteral("ждут отправки")));
        QVERIFY(delivery().waitUntilIdle(20000));
        // After idle, a further 300 ms in which a second message per start would show; the count
        // must still equal the number of starts.
        QTest::qWait(300);
        QCOMPARE(m_messages.size(), start);
    }

    // The teacher's window, opened on the same session, reads the folder from the settings and the
    // outbox of this account.
    TClassResults window(quiz::TestingSession::program());
    QSignalSpy loaded(&window, &TClassResults::loadFinished);
    window.show();
    QVERIFY(loaded.wait(20000));
    // The status line names the folder it reads and how many records wait here: 1.
    QCOMPARE(window.FolderState->text(),
             QStringLiteral("Папка результатов: %1. С этого компьютера ждут отправки: 1").arg(folder));
    window.hide();

    // With the folder made, the next start delivers the record and says nothing, so the count
    // stays at 2.
    QVERIFY(QDir().mkpath(folder));
    delivery().deliverWaiting();
    QVERIFY(delivery().waitUntilIdle(20000));
    QTest::qWait(300);
    QCOMPARE(m_messages.size(), 2);
    QCOMPARE(recordsIn(folder).size(), 1);
}

// Real accounts, numeric ids only: student A cannot read, list or delete student B's record; a
// member of the folder's group reads both.
void ClassDeliveryTest::dropBoxKeepsStudentsApart() {
    // Acting as other users needs root; without it the test is skipped rather than failed.
    if (::geteuid() != 0)
        QSKIP("needs root to act as other users");
    // Every step below runs through setpriv, so a system without it skips the test.
    if (QProcess::execute(QStringLiteral("setpriv"), {QStringLiteral("--version")}) != 0)
        QSKIP("setpriv is missing");
    // Numeric ids only, one each for two students and a teacher, plus the folder's group; the
    // teacher is given that group as a supplementary one.
    const uint group = 54321, studentA = 54401, studentB = 54402, teacherId = 54403;
    const QString self = QCoreApplication::applicationFilePath();
    // Another user must be able to run this executable for the --deliver steps; if a folder above
    // it bars them, the test skips.
    if (runAs(studentA, studentA, {}, QStringLiteral("test -x \"$1\""), {self}) != 0)
        QSKIP("the test program is not reachable for another user");
    // Every folder on the way must let the others pass.
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
    // The drop box: a folder owned by root and by the class group.
    const QString folder = m_dir->filePath(QStringLiteral("results"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chown(QFile::encodeName(folder).constData(), 0, group) == 0);
    // 03773 is setgid (02000), so new files take the folder's group; sticky (01000), so only a
    // file's owner may delete or rename it; and rwxrwx-wx, so others can create files and pass
    // through but not list.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 03773) == 0);

    QStringList files;
    // For each student: a record is kept in their own outbox as root, the outbox and the file are
    // handed to them, and they deliver it themselves.
    for (uint student : {studentA, studentB}) {
        const QString outbox = m_dir->filePath(QStringLiteral("outbox-%1").arg(student));
        const ClassRecord r = record(QStringLiteral("Студент %1").arg(student), QStringLiteral("Г"),
                                     QStringLiteral("Т"), 1, QDateTime::currentDateTime());
        keepRecord(outbox, r);
        QVERIFY(::chown(QFile::encodeName(outbox).constData(), student, student) == 0);
        // The record file in the outbox is named by the record's id with .json, as keepRecord lays
        // it out.
        QVERIFY(::chown(QFile::encodeName(outbox + u'/' + r.id + ".json").constData(), student, student) ==
                0);
        // umask 000 lets through every bit the program asks for, so the 0640 checked below comes
        // from the program itself and not from a default umask.
        QCOMPARE(runAs(student, student, {}, QStringLiteral("umask 000; \"$1\" --deliver \"$2\" \"$3\""),
                       {self, outbox, folder}),
                 0);
        // The delivered file keeps the same id-based name in the drop box.
        files << folder + u'/' + r.id + ".json";
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(files.last()).constData(), &st) == 0);
        // Owned by the student who delivered it, its group taken from the folder through setgid,
        // and readable by owner and group only.
        QCOMPARE(st.st_uid, student);
        QCOMPARE(st.st_gid, group); // the folder's group, for the teachers
        QCOMPARE(st.st_mode & 07777, 0640u);
    }
    const QString read = QStringLiteral("cat \"$1\" >/dev/null");
    // Student A, outside the class group, cannot read B's file under 0640, cannot list the folder,
    // cannot delete B's file because of the sticky bit, and cannot truncate it.
    QVERIFY(runAs(studentA, studentA, {}, read, {files[1]}) != 0);
    QVERIFY(runAs(studentA, studentA, {}, QStringLiteral("ls \"$1\" >/dev/null"), {folder}) != 0);
    QVERIFY(runAs(studentA, studentA, {}, QStringLiteral("rm -f \"$1\""), {files[1]}) != 0);
    QVERIFY(runAs(studentA, studentA, {}, QStringLiteral(": > \"$1\""), {files[1]}) != 0);
    // The file B delivered is still there after A's tries.
    QVERIFY(QFileInfo::exists(files[1]));
    // The teacher, with the class group as a supplementary group, reads both students' files
    // through the group read bit.
    QCOMPARE(runAs(teacherId, teacherId, QString::number(group), read, {files[0]}), 0);
    QCOMPARE(runAs(teacherId, teacherId, QString::number(group), read, {files[1]}), 0);
}

void ClassDeliveryTest::studentAttacksAreSeen_data() {
    // Each row names one case of misuse by a short key that the test branches on.
    QTest::addColumn<QString>("attack");
    QTest::newRow("a waiting record read by another student") << "outbox";
    QTest::newRow("an id taken before its record arrives") << "conflict";
    QTest::newRow("a record in another student's name") << "owner";
    QTest::newRow("a record changed after delivery") << "changed";
    QTest::newRow("a run of a test the folder never held") << "hash";
    QTest::newRow("a score raised before delivery") << "regrade";
    QTest::newRow("a second record under a delivered id") << "same id";
}

// Real accounts on a drop box like the package's: student A works honestly, student B (or A
// himself) attacks, and the teacher's checks point at what was done, while A's honest records stay
// without remarks.
void ClassDeliveryTest::studentAttacksAreSeen() {
    // The row's key selects one of the branches below; every branch ends with the same load and
    // check of the folder.
    QFETCH(QString, attack);
    if (::geteuid() != 0)
        QSKIP("needs root to act as other users");
    if (QProcess::execute(QStringLiteral("setpriv"), {QStringLiteral("--version")}) != 0)
        QSKIP("setpriv is missing");
    // Named accounts are needed because the owner check compares a file's owner with a record's
    // account name.
    const QList<Account> students = spareAccounts(2);
    if (students.size() < 2)
        QSKIP("needs two named accounts besides root");
    // a works honestly and b is the other student; in some rows a himself misuses the box.
    const Account a = students[0], b = students[1];
    const QString self = QCoreApplication::applicationFilePath();
    if (runAs(a.uid, a.gid, {}, QStringLiteral("test -x \"$1\""), {self}) != 0)
        QSKIP("the test program is not reachable for another user");
    // The temporary directory must let the other users pass to reach the folders inside it.
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
    const uint group = 54321;
    const QString folder = m_dir->filePath(QStringLiteral("results"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chown(QFile::encodeName(folder).constData(), 0, group) == 0);
    // The same drop-box shape as in dropBoxKeepsStudentsApart: setgid, sticky and no listing for
    // others.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 03773) == 0);
    // Records are written here first as root, then read by a student's own process; 0644 lets that
    // process read them.
    const QString staging = m_dir->filePath(QStringLiteral("staging"));
    QVERIFY(QDir().mkpath(staging));

    // Each student's own data folder, and a record handed to his copy of the program.
    const auto home = [&](const Account& who) {
        // One folder per account, made once and handed to that account, holding the outbox its
        // copy of the program uses.
        const QString dir = m_dir->filePath(QStringLiteral("home-") + who.name);
        if (!QFileInfo::exists(dir)) {
            QDir().mkpath(dir);
            ::chown(QFile::encodeName(dir).constData(), who.uid, who.gid);
            ::chmod(QFile::encodeName(dir).constData(), 0755);
        }
        return dir;
    };
    const auto stage = [&](const ClassRecord& r) {
        // The staged file is named by the record's id, as records are named in the outbox and the
        // drop box.
        const QString path = staging + u'/' + r.id + QStringLiteral(".json");
        writeFile(path, recordToJson(r));
        ::chmod(QFile::encodeName(path).constData(), 0644);
        return path;
    };
    // The account's own process puts the staged record into its outbox with --keep, as a finished
    // run would; 0 means success.
    const auto keep = [&](const Account& who, const ClassRecord& r) {
        return runAs(who.uid, who.gid, {}, QStringLiteral("umask 000; \"$1\" --keep \"$2\" \"$3\""),
                     {self, home(who) + QStringLiteral("/outbox"), stage(r)});
    };
    // The account's own process sends its outbox to the drop box with --deliver.
    const auto deliver = [&](const Account& who) {
        return runAs(who.uid, who.gid, {}, QStringLiteral("umask 000; \"$1\" --deliver \"$2\" \"$3\""),
                     {self, home(who) + QStringLiteral("/outbox"), folder});
    };
    // A run over kTest, graded as the program grades it: 2 of 3 right.
    const auto run = [&](const Account& who) {
        // The triples hold the question's index, the variant chosen and the right one, as
        // finishDeliversTheRun reads them: the first two match and the third does not, which gives
        // the 2 of 3 passed as the right count.
        ClassRecord r =
            record(QStringLiteral("Студент ") + who.name, QStringLiteral("Г"), QStringLiteral("Логика"), 2,
                   QDateTime::currentDateTime(), {{0, 1, 1}, {2, 3, 3}, {1, 3, 2}});
        // The account is the one running it and the hash is of kTest, so a record from this lambda
        // has nothing for the checks to mark.
        r.account = who.name;
        r.testSha256 = sha256Hex(kTest);
        return r;
    };
    // Copies a staged record straight into the drop box under a chosen name as the account, going
    // around --keep and --deliver.
    const auto plant = [&](const Account& who, const ClassRecord& r, const QString& name) {
        return runAs(who.uid, who.gid, {}, QStringLiteral("cp \"$1\" \"$2\""),
                     {stage(r), folder + u'/' + name});
    };

    // A's honest run, kept in his outbox in every row; most rows deliver it before the branch's
    // own step.
    const ClassRecord honest = run(a);
    QCOMPARE(keep(a, honest), 0);
    // Starts as the honest record; each branch replaces it with the record the checks must mark,
    // and `expected` lists the remark kinds they must give it.
    ClassRecord attacked = honest; // the record the check must point at
    QList<RecordRemark::Kind> expected;
    using Kind = RecordRemark::Kind;
    // Default check rules; only the "changed" row narrows the slack allowed for a change after
    // delivery.
    CheckRules rules;
    // A's outbox is closed to B: B can neither read the waiting file nor list the folder, the
    // folder is 0700 and the file 0600. Nothing is expected, so every record must stay without
    // remarks.
    if (attack == QLatin1String("outbox")) {
        const QString outbox = home(a) + QStringLiteral("/outbox");
        const QString waiting = outbox + u'/' + honest.id + QStringLiteral(".json");
        QVERIFY(runAs(b.uid, b.gid, {}, QStringLiteral("cat \"$1\""), {waiting}) != 0);
        QVERIFY(runAs(b.uid, b.gid, {}, QStringLiteral("ls \"$1\""), {outbox}) != 0);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(outbox).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, 0700u);
        QVERIFY(::stat(QFile::encodeName(waiting).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, 0600u);
        QCOMPARE(deliver(a), 0);
    } else if (attack == QLatin1String("conflict")) {
        // B places a forged record under A's id before A delivers. The forged file carries A's
        // account but is owned by B, and A's real record then meets an id already taken.
        ClassRecord forged = run(a);
        forged.id = honest.id;
        forged.rightCount = 0;
        forged.answers = {{0, 2, 1}, {2, 1, 3}, {1, 1, 2}};
        QCOMPARE(plant(b, forged, honest.id + QStringLiteral(".json")), 0);
        QCOMPARE(deliver(a), 0);
        attacked = forged;
        // The forged file must show both a wrong owner and the id conflict; A's own record is
        // marked only with the last of these.
        expected = {Kind::OwnerMismatch, Kind::IdConflict};
    } else if (attack == QLatin1String("owner")) {
        QCOMPARE(deliver(a), 0);
        // A record in A's name, with A's account inside, kept and delivered by B, so the owner of
        // the file is b while the account inside is a.
        attacked = run(a); // in A's name, kept and delivered by B
        QCOMPARE(keep(b, attacked), 0);
        QCOMPARE(deliver(b), 0);
        expected = {Kind::OwnerMismatch};
    } else if (attack == QLatin1String("changed")) {
        QCOMPARE(deliver(a), 0);
        attacked = run(a);
        QCOMPARE(keep(a, attacked), 0);
        QCOMPARE(deliver(a), 0);
        // A one-second slack, then a 2.5-second wait, so the rewrite below falls after the slack
        // has run out.
        rules.changeSlackSeconds = 1;
        QTest::qWait(2500);
        const QString file = folder + u'/' + attacked.id + QStringLiteral(".json");
        // A owns the delivered file, so he can open it to writing and replace it with a copy of
        // itself; the new file counts as changed after delivery.
        QCOMPARE(runAs(a.uid, a.gid, {},
                       QStringLiteral("chmod 644 \"$1\" && cat \"$1\" > \"$1.x\" && mv \"$1.x\" \"$1\""),
                       {file}),
                 0);
        expected = {Kind::ChangedAfterDelivery};
    } else if (attack == QLatin1String("hash")) {
        QCOMPARE(deliver(a), 0);
        attacked = run(a);
        // A hash of kTest with one right variant altered, a text that no test in the program
        // folder has.
        attacked.testSha256 = sha256Hex(QByteArray(kTest).replace("\n1\n", "\n2\n"));
        QCOMPARE(keep(a, attacked), 0);
        QCOMPARE(deliver(a), 0);
        expected = {Kind::UnknownTest};
    } else if (attack == QLatin1String("regrade")) {
        QCOMPARE(deliver(a), 0);
        attacked = run(a);
        // The answers still grade to 2 of 3, so a claimed 3 differs from the regrade.
        attacked.rightCount = 3;
        QCOMPARE(keep(a, attacked), 0);
        QCOMPARE(deliver(a), 0);
        expected = {Kind::RegradeDiffers};
    } else if (attack == QLatin1String("same id")) {
        QCOMPARE(deliver(a), 0);
        // A second record under the id already delivered, with a score of 3, placed by A under
        // another file name, "again.json".
        ClassRecord second = run(a);
        second.id = honest.id;
        second.rightCount = 3;
        // Here the third triple's last two numbers match, so these answers do grade to 3 and the
        // regrade does not differ; only the reused id is marked.
        second.answers = {{0, 1, 1}, {2, 3, 3}, {1, 2, 2}};
        QCOMPARE(plant(a, second, QStringLiteral("again.json")), 0);
        attacked = second;
        expected = {Kind::SameIdTwice};
    }

    // Every file in the folder must load, so problems stays empty even in the rows that place
    // files by hand.
    quiz::ClassResults results = loadClassFolder(folder);
    QVERIFY(results.problems.isEmpty());
    // The checks compare records with the versions of the tests found in the program folder, under
    // the rules set for this row.
    checkRecords(results.records, loadTestVersions(m_program), rules);
    // The file the checks must mark: "again.json" for the reused id, and otherwise the id-based
    // name of the record chosen above.
    const QString attackedFile = attack == QLatin1String("same id") ? QStringLiteral("again.json")
                                                                    : attacked.id + QStringLiteral(".json");
    // With nothing expected there is no file to look for, so seen starts true and only the "no
    // remarks" branch applies.
    bool seen = expected.isEmpty();
    for (const ClassRecord& r : std::as_const(results.records)) {
        const QList<Kind> kinds = kindsOf(r);
        const QString says = r.file.name + u' ' + remarksText(r);
        // The marked file must carry every expected kind; further kinds are allowed there.
        if (!expected.isEmpty() && r.file.name == attackedFile) {
            for (Kind k : expected)
                QVERIFY2(kinds.contains(k), qPrintable(says));
            // Other records fall into two groups: A's own record hit by the conflict or the reuse,
            // which must carry exactly the last expected kind, and all the rest, which must carry
            // none.
            seen = true;
        } else if (r.conflictOf == honest.id || (attack == QLatin1String("same id") && r.id == honest.id)) {
            // A's own run, marked only because of what B did.
            QCOMPARE(kinds, QList<Kind>{expected.last()});
        } else {
            // Any other record carrying a remark fails, with the file name and its remarks in the
            // message.
            QVERIFY2(kinds.isEmpty(), qPrintable(says));
        }
    }
    // The marked file must be among the loaded records at all.
    QVERIFY(seen);
}

void ClassDeliveryTest::teacherWindowShowsTheFolder() {
    const QString folder = m_dir->filePath(QStringLiteral("class"));
    QVERIFY(QDir().mkpath(folder));
    // A fixed time with a fixed UTC offset, so the dates and the newest-first order below do not
    // depend on the machine's zone.
    const QDateTime day(QDate(2026, 12, 14), QTime(10, 0), Qt::OffsetFromUTC, 3 * 3600);
    // Two honest runs of kTest, delivered just now by this account; one of a test never held.
    const auto honest = [](ClassRecord r) {
        r.testSha256 = sha256Hex(kTest);
        r.account = platform::userName();
        r.delivered = QDateTime::currentDateTime();
        return r;
    };
    // a's answers grade 2 of 3: question 2 is answered with variant 3 where 2 is right.
    const ClassRecord a = honest(record(QStringLiteral("Иванова"), QStringLiteral("ИВТ-21"),
                                        QStringLiteral("Логика"), 2, day, {{0, 1, 1}, {1, 3, 2}, {2, 3, 3}}));
    // b's surname holds a semicolon and double quotes, which the CSV export must quote; b finished
    // a day after a.
    const ClassRecord b =
        honest(record(QStringLiteral("Петров; \"мл.\""), QStringLiteral("ИВТ-21"), QStringLiteral("Логика"),
                      2, day.addDays(1), {{0, 2, 1}, {1, 2, 2}, {2, 3, 3}}));
    // c keeps the record helper's hash of "x" and another account, so it is the run of a test the
    // folder never held.
    ClassRecord c = record(QStringLiteral("Сидоров"), QStringLiteral("ПМ-11"), QStringLiteral("Карты"), 3,
                           day.addDays(2));
    c.account = QStringLiteral("anna.k");
    for (const ClassRecord& r : {a, b, c})
        writeFile(folder + u'/' + r.id + ".json", recordToJson(r));
    // A JSON file cut short and a file that is not JSON: both are listed as problems rather than
    // loaded as records.
    writeFile(folder + QStringLiteral("/broken.json"), "{\"format\":");
    writeFile(folder + QStringLiteral("/notes.txt"), "x");

    TClassResults window(quiz::TestingSession::program());
    QSignalSpy loaded(&window, &TClassResults::loadFinished);
    // Reloads from the named folder; the result comes later through loadFinished.
    window.reload(folder);
    QVERIFY(loaded.wait(20000));
    QCOMPARE(window.ResultsTable->model()->rowCount(), 3);
    const QAbstractItemModel* problemRows = window.ProblemList->model();
    // Two problem rows, each with the file name in column 0 and a non-empty reason in column 1.
    QCOMPARE(problemRows->rowCount(), 2);
    QStringList problems;
    for (int i = 0; i < 2; ++i) {
        problems << problemRows->index(i, 0).data().toString();
        QVERIFY(!problemRows->index(i, 1).data().toString().isEmpty());
    }
    QCOMPARE(problems, QStringList({"broken.json", "notes.txt"}));
    QVERIFY(window.LoadState->text().contains(QStringLiteral("Записей: 3")));

    // For a look at the window: BROVINTA_GRAB_DIR=/tmp/shots ./classdelivery_test
    if (const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR"); !dir.isEmpty()) {
        // The application's palette as it was, to return to after the dark picture.
        const QPalette light = QApplication::palette();
        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
        dark.setColor(QPalette::ButtonText, Qt::white);
        dark.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
        window.ProblemList->setColumnWidth(0, 200);
        // The window reads the folder from the settings when shown, so the setting is written
        // first.
        writeResultsFolderSetting(m_program, folder);
        window.show(); // loads the folder of the settings again
        QVERIFY(loaded.wait(20000));
        window.TestFilter->setCurrentText(QStringLiteral("Логика (Test_0.tr)"));
        for (const auto& [name, palette] : {std::pair{"light", light}, std::pair{"dark", dark}}) {
            QApplication::setPalette(palette);
            QTest::qWait(50);
            window.grab().save(QStringLiteral("%1/ClassResults-%2.png").arg(dir, QLatin1String(name)));
        }
        // The palette and the test filter go back to how they were before the checks below.
        QApplication::setPalette(light);
        window.TestFilter->setCurrentIndex(0);
        window.hide();
    }

    // The checks: the run of an unknown test is marked, in its row and in the list of the row.
    QAbstractItemModel* shown = window.ResultsTable->model();
    QCOMPARE(shown->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Учетная запись"));
    QCOMPARE(shown->headerData(8, Qt::Horizontal).toString(), QStringLiteral("Проверка"));
    // Showing only records with remarks leaves c alone, with the account anna.k and a check text
    // saying the test was not found.
    window.RemarksOnly->setChecked(true);
    QCOMPARE(shown->rowCount(), 1);
    QCOMPARE(shown->index(0, 0).data().toString(), QStringLiteral("Сидоров Анна"));
    QCOMPARE(shown->index(0, 1).data().toString(), QStringLiteral("anna.k"));
    QVERIFY(shown->index(0, 8).data().toString().contains(QStringLiteral("не найден")));
    // Selecting the row fills the list of its remarks below the table.
    window.ResultsTable->setCurrentIndex(shown->index(0, 0));
    QVERIFY(!window.RemarkList->findItems(QStringLiteral("не найден"), Qt::MatchContains).isEmpty());
    window.RemarksOnly->setChecked(false);
    // Turning the filter off shows all three rows again, and the status counts one record with
    // remarks.
    QCOMPARE(shown->rowCount(), 3);
    QVERIFY(window.LoadState->text().contains(QStringLiteral("с замечаниями: 1")));

    // A double click on a run: its questions in the order shown, chosen and right, marked.
    writeResultsFolderSetting(m_program, folder);
    window.show(); // reads the folder of the settings again
    QVERIFY(loaded.wait(20000));
    window.TestFilter->setCurrentText(QStringLiteral("Логика (Test_0.tr)"));
    // Newest first with the Logika test chosen: b, a day later, is row 0 and a is row 1.
    const QModelIndex ofA = shown->index(1, 0); // newest first: b, then a
    QCOMPARE(ofA.data().toString(), QStringLiteral("Иванова Анна"));
    const QPoint onA = window.ResultsTable->visualRect(ofA).center();
    // A click to select, then a double click on the same cell, opens the run's details as a child
    // dialog.
    QTest::mouseClick(window.ResultsTable->viewport(), Qt::LeftButton, {}, onA);
    QTest::mouseDClick(window.ResultsTable->viewport(), Qt::LeftButton, {}, onA);
    auto* detail = window.findChild<QDialog*>(QStringLiteral("RunDetail"));
    QVERIFY(detail);
    const auto* answers = detail->findChild<QTableWidget*>(QStringLiteral("RunAnswers"));
    QCOMPARE(answers->rowCount(), 3);
    const auto runCell = [&](int row, int column) { return answers->item(row, column)->text(); };
    // a's second answer is {1, 3, 2}: question 2 of the file, variant 3 "в" chosen, variant 2 "б"
    // right, so "неверно", and 2 is its place in the file.
    const QStringList second{runCell(1, 0), runCell(1, 1), runCell(1, 2), runCell(1, 3), runCell(1, 4)};
    QCOMPARE(second, QStringList({"Вопрос 2", "3. в", "2. б", "неверно", "2"}));
    // a's third answer is {2, 3, 3}: variant 3 chosen and right, so "верно".
    QCOMPARE(runCell(2, 3), QStringLiteral("верно"));
    QCOMPARE(runCell(2, 0), QStringLiteral("Вопрос 3"));
    if (const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR"); !dir.isEmpty())
        detail->grab().save(dir + QStringLiteral("/RunDetail.png"));
    detail->close();
    window.TestFilter->setCurrentIndex(0);
    window.hide();

    // Sorted by any column, here by name both ways; then back to the newest first.
    const auto firstColumn = [&] {
        QStringList names;
        for (int row = 0; row < shown->rowCount(); ++row)
            names << shown->index(row, 0).data().toString();
        return names;
    };
    window.ResultsTable->sortByColumn(0, Qt::AscendingOrder);
    // Ascending by name places Иванова, Петров, Сидоров; descending reverses it.
    QCOMPARE(firstColumn(), QStringList({"Иванова Анна", "Петров; \"мл.\" Анна", "Сидоров Анна"}));
    window.ResultsTable->sortByColumn(0, Qt::DescendingOrder);
    QCOMPARE(firstColumn(), QStringList({"Сидоров Анна", "Петров; \"мл.\" Анна", "Иванова Анна"}));
    // Sorted by column 6, descending, the order the export check below expects as newest first.
    window.ResultsTable->sortByColumn(6, Qt::DescendingOrder);

    // The name filter ignores case: "сидор" matches Сидоров, and "Anna.K" matches c's account
    // anna.k.
    window.NameFilter->setText(QStringLiteral("сидор"));
    QCOMPARE(window.ResultsTable->model()->rowCount(), 1);
    // An account, which no surname holds.
    window.NameFilter->setText(QStringLiteral("Anna.K"));
    QCOMPARE(window.ResultsTable->model()->rowCount(), 1);
    QVERIFY(window.ResultsTable->model()->index(0, 0).data().toString().contains(QStringLiteral("Сидоров")));
    window.NameFilter->clear();
    // The group filter leaves a and b; an upper date limit of the first day then leaves a alone,
    // since b finished a day later.
    window.GroupFilter->setCurrentText(QStringLiteral("ИВТ-21"));
    QCOMPARE(window.ResultsTable->model()->rowCount(), 2);
    window.DateTo->setDate(day.date());
    QCOMPARE(window.ResultsTable->model()->rowCount(), 1);
    // The limit is moved five days on, so a and b both show again for the checks below.
    window.DateTo->setDate(day.date().addDays(5));

    // One test chosen: per question the share right and the wrong variant chosen most.
    QCOMPARE(window.QuestionTable->rowCount(), 0);
    window.TestFilter->setCurrentText(QStringLiteral("Логика (Test_0.tr)"));
    QCOMPARE(window.QuestionTable->rowCount(), 3);
    const auto cell = [&](int row, int column) { return window.QuestionTable->item(row, column)->text(); };
    QCOMPARE(cell(0, 0), QStringLiteral("1. Вопрос 1"));
    // Question 1: a chose 1 (right) and b chose 2, so 1 of 2 right, 50 %, and "а" marked right
    // with one choice each for "а" and "б".
    QCOMPARE(cell(0, 1), QStringLiteral("50,0 % (1 из 2)"));
    QCOMPARE(cell(0, 2), QStringLiteral("✓ а: 50,0 %, выбран 1 раз"));
    QCOMPARE(cell(0, 3), QStringLiteral("б: 50,0 %, выбран 1 раз"));
    QCOMPARE(cell(1, 1), QStringLiteral("50,0 % (1 из 2)"));
    // Question 2: a chose 3 (wrong) and b chose 2 (right), so "в", the wrong variant, was chosen
    // once.
    QCOMPARE(cell(1, 4), QStringLiteral("в: 50,0 %, выбран 1 раз"));
    // Question 3: both chose 3, the right one, so 100 % and chosen twice.
    QCOMPARE(cell(2, 4), QStringLiteral("✓ в: 100,0 %, выбран 2 раза"));

    // The export holds the filtered rows, in the table's order (newest first); honest runs have no
    // remark in the last column.
    const QString csv = m_dir->filePath(QStringLiteral("out.csv"));
    // The export writes to a fixed path instead of asking; the guard puts the real chooser back.
    classui::setSaveFileChooser([csv](QWidget*) { return csv; });
    const auto restore = qScopeGuard([] { classui::setSaveFileChooser({}); });
    QTest::mouseClick(window.ExportButton, Qt::LeftButton);
    // Splitting on \n leaves the \r of each CRLF line end on the row, and an empty part after the
    // last line end.
    const QList<QByteArray> rows = fileBytes(csv).split('\n');
    QCOMPARE(rows.size(), 4); // the heading, two records, nothing after the last line end
    QVERIFY(rows[0].startsWith("\xEF\xBB\xBF"
                               "Фамилия;Имя;"));
    // b's surname holds a semicolon and quotes, so it is wrapped in quotes with each inner quote
    // doubled.
    QVERIFY2(rows[1].startsWith("\"Петров; \"\"мл.\"\"\";Анна;"), rows[1].constData());
    // Each record row ends with its id, then a semicolon and an empty last column, because honest
    // runs carry no remark.
    QVERIFY2(rows[1].endsWith(b.id.toUtf8() + ";\r"), rows[1].constData());
    QVERIFY2(rows[2].startsWith("Иванова;Анна;"), rows[2].constData());
    QVERIFY2(rows[2].endsWith(a.id.toUtf8() + ";\r"), rows[2].constData());
    QCOMPARE(rows[3], QByteArray());
    // The chosen test's pictures beside it: both runs at 66.7 %, one bar per question.
    const auto& chart =
        static_cast<classui::ChartView*>(window.findChild<QWidget*>(QStringLiteral("Charts")))->data();
    QCOMPARE(chart.bins, (std::array<int, 10>{0, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
    QCOMPARE(chart.rightShare, (QList<double>{0.5, 0.5, 1.0}));
    // Two pictures are written beside the CSV, named from its base name with a suffix, each 640 by
    // 360 pixels.
    for (const char* suffix : {"-проценты.png", "-вопросы.png"}) {
        const QImage picture(m_dir->filePath(QStringLiteral("out") + QString::fromUtf8(suffix)));
        QCOMPARE(picture.size(), QSize(640, 360));
        if (const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR"); !dir.isEmpty())
            picture.save(dir + QStringLiteral("/chart") + QString::fromUtf8(suffix));
    }
    QVERIFY(fileBytes(csv).contains("\"Петров; \"\"мл.\"\"\""));
    QVERIFY(m_messages.isEmpty());
    // A file that cannot be written: a message, and no file.
    QVERIFY(!window.exportTo(m_dir->filePath(QStringLiteral("nowhere/out.csv"))));
    QCOMPARE(m_messages.size(), 1);
}

// A large folder loads while a 10 ms timer keeps ticking; a reload started meanwhile wins over the
// load it replaces.
void ClassDeliveryTest::teacherWindowNeverBlocks() {
    const QString big = m_dir->filePath(QStringLiteral("big")),
                  small = m_dir->filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(big));
    QVERIFY(QDir().mkpath(small));
    const QDateTime when = QDateTime::currentDateTime();
    // 16000 records spread over 30 groups and 7 tests, each finishing a second after the one
    // before, so the folder is big enough for loading on the window thread to show as a stall.
    constexpr int kRecords = 16000;
    for (int i = 0; i < kRecords; ++i) {
        const ClassRecord r = record(QStringLiteral("Студент %1").arg(i), QStringLiteral("Г%1").arg(i % 30),
                                     QStringLiteral("Тест %1").arg(i % 7), i % 4, when.addSecs(i),
                                     {{0, 1, 1}, {1, 2, 3}, {2, 0, 1}});
        writeFile(big + u'/' + r.id + ".json", recordToJson(r));
    }
    writeFile(
        small + QStringLiteral("/one.json"),
        recordToJson(record(QStringLiteral("Один"), QStringLiteral("Г"), QStringLiteral("Т"), 1, when)));

    // Shown before the reloads so that painting and the event loop run while the load is under
    // way.
    TClassResults window(quiz::TestingSession::program());
    window.show();
    QSignalSpy loaded(&window, &TClassResults::loadFinished);
    const TickGapMeter meter;
    // Two reloads, back to back: the second replaces the first, so one loadFinished must come,
    // with the large folder's rows.
    window.reload(small);
    window.reload(big);
    // Right after the reload call returns, the status line already says it is loading, which means
    // the call did not load the records itself.
    QVERIFY(window.LoadState->text().startsWith(QStringLiteral("Загрузка")));
    QVERIFY(loaded.wait(60000));
    QTest::qWait(50); // the first paint of the filled table
    const qint64 longest = meter.longestGapMs(), took = meter.elapsedMs();
    qInfo("longest gap between 10 ms ticks %lld ms of %lld", longest, took);
    // Loaded on the window's thread, the records stop it for most of the time (1.9 s of 2.0 here);
    // handed off, only the filled table's first paint shows.
    QVERIFY2(longest < TickGapMeter::boundMs(took, 500),
             qPrintable(QStringLiteral("the window was blocked %1 ms of %2").arg(longest).arg(took)));
    // The small folder's load, replaced by the large one, reports no finish of its own.
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(window.ResultsTable->model()->rowCount(), kRecords);
}

// Two tests of one title are two entries, each with its own questions; a test's dozen questions
// fit in the window as it opens.
void ClassDeliveryTest::testsOfOneTitleStayApart() {
    // Both tests get the same title, so only their file names tell them apart in the test filter.
    const QByteArray shortTest = QByteArray(kTest).replace("Логика", "Минимизация");
    // Fourteen questions, each with variants x, y and z and variant 1 right.
    QByteArray longTest = "\xEF\xBB\xBFМинимизация\n";
    for (int q = 1; q <= 14; ++q)
        longTest += QStringLiteral("__________\nДлинный %1\nx\ny\nz\n1\n").arg(q).toUtf8();
    writeFile(m_program + QStringLiteral("/Test_0.tr"), shortTest);
    writeFile(m_program + QStringLiteral("/Test_1.tr"), longTest);
    const QString folder = m_dir->filePath(QStringLiteral("class"));
    QVERIFY(QDir().mkpath(folder));
    const QDateTime when = QDateTime::currentDateTime();
    ClassRecord first = record(QStringLiteral("Первая"), QStringLiteral("Г"), QStringLiteral("Минимизация"),
                               1, when, {{0, 1, 1}, {1, 1, 2}, {2, 1, 3}});
    // first's hash matches the short test and second's the long one, so each record is tied to its
    // own file.
    first.testSha256 = sha256Hex(shortTest);
    QList<RecordAnswer> all;
    for (int q = 0; q < 14; ++q)
        all << RecordAnswer{q, 1, 1};
    ClassRecord second =
        record(QStringLiteral("Второй"), QStringLiteral("Г"), QStringLiteral("Минимизация"), 14, when, all);
    second.testFile = QStringLiteral("Test_1.tr");
    second.testSha256 = sha256Hex(longTest);
    for (const ClassRecord& r : {first, second})
        writeFile(folder + u'/' + r.id + ".json", recordToJson(r));

    TClassResults window(quiz::TestingSession::program());
    QSignalSpy loaded(&window, &TClassResults::loadFinished);
    writeResultsFolderSetting(m_program, folder);
    window.show();
    QVERIFY(loaded.wait(20000));
    // Three entries: the two tests of one title and the entry at index 0 that the other tests
    // return the filter to.
    QCOMPARE(window.TestFilter->count(), 3);
    window.TestFilter->setCurrentText(QStringLiteral("Минимизация (Test_0.tr)"));
    QCOMPARE(window.ResultsTable->model()->rowCount(), 1);
    QCOMPARE(window.QuestionTable->rowCount(), 3);
    QCOMPARE(window.QuestionTable->item(2, 0)->text(), QStringLiteral("3. Вопрос 3"));
    window.TestFilter->setCurrentText(QStringLiteral("Минимизация (Test_1.tr)"));
    QCOMPARE(window.ResultsTable->model()->rowCount(), 1);
    QCOMPARE(window.QuestionTable->rowCount(), 14);
    QCOMPARE(window.QuestionTable->item(11, 0)->text(), QStringLiteral("12. Длинный 12"));
    // The bottom edge of the twelfth question's row, as drawn in the table's viewport, must lie
    // within the viewport's height, so twelve questions show without scrolling.
    const int bottom = window.QuestionTable->rowViewportPosition(11) + window.QuestionTable->rowHeight(11);
    QVERIFY2(
        bottom <= window.QuestionTable->viewport()->height(),
        qPrintable(QStringLiteral("%1 > %2").arg(bottom).arg(window.QuestionTable->viewport()->height())));
    if (const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR"); !dir.isEmpty())
        window.grab().save(dir + QStringLiteral("/ClassResults-questions.png"));
    window.hide();
}

// A class list imported from a file: who has not taken the chosen test, and per student and test
// the attempts, the best and the last result and the mark by the teacher's limits.
void ClassDeliveryTest::classListAndStudents() {
    const QString folder = m_dir->filePath(QStringLiteral("class"));
    QVERIFY(QDir().mkpath(folder));
    // A day before now, so the runs and the list do not depend on today's date.
    const QDateTime day = QDateTime::currentDateTime().addDays(-1);
    // Three runs by Иванова with 2, 3 and 1 right, a minute apart, and one by Петров with 2 right.
    QList<ClassRecord> runs{
        record(QStringLiteral("Иванова"), QStringLiteral("ИВТ-21"), QStringLiteral("Логика"), 2, day),
        record(QStringLiteral("Иванова"), QStringLiteral("ИВТ-21"), QStringLiteral("Логика"), 3,
               day.addSecs(60)),
        record(QStringLiteral("Иванова"), QStringLiteral("ИВТ-21"), QStringLiteral("Логика"), 1,
               day.addSecs(120)),
        record(QStringLiteral("Петров"), QStringLiteral("ИВТ-21"), QStringLiteral("Логика"), 2, day)};
    // Петров's run carries the account "petrov", which the class list matches by its login column.
    runs[3].account = QStringLiteral("petrov");
    for (const ClassRecord& r : runs)
        writeFile(folder + u'/' + r.id + ".json", recordToJson(r));
    // Windows-1251, commas: Иванова (by name), Петров (by account), Сидоров (missing).
    const QString list = m_dir->filePath(QStringLiteral("list.csv"));
    // The list is written in windows-1251 with commas, and read back as such when imported.
    writeFile(list, QStringEncoder("windows-1251")
                        .encode(QStringLiteral("Фамилия,Имя,Группа,Логин\nИванова,Анна,ИВТ-21,\n"
                                               "Петров,Пётр,ИВТ-21,petrov\nСидоров,Иван,ИВТ-21,\n")));
    TClassResults window(quiz::TestingSession::program());
    QSignalSpy loaded(&window, &TClassResults::loadFinished);
    QSignalSpy listed(&window, &TClassResults::rosterChanged);
    writeResultsFolderSetting(m_program, folder);
    window.show();
    QVERIFY(loaded.wait(20000));
    classui::setRosterFileChooser([list](QWidget*) { return list; });
    const auto restore = qScopeGuard([] { classui::setRosterFileChooser({}); });
    // The import goes through the button, with the chooser returning the list; rosterChanged tells
    // when it is done.
    QTest::mouseClick(window.RosterButton, Qt::LeftButton);
    QVERIFY(listed.wait(20000));
    QVERIFY(m_messages.isEmpty());
    // The imported list is stored at the roster path, so it can be shown again on later openings.
    QVERIFY(QFileInfo::exists(classui::rosterPath()));

    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("ClassTabs"));
    tabs->setCurrentWidget(window.MissingList);
    // Choosing the first test leaves Сидоров, who has no run, as the only student missing it.
    window.TestFilter->setCurrentIndex(1);
    QCOMPARE(window.MissingList->count(), 1);
    QCOMPARE(window.MissingList->item(0)->text(), QStringLiteral("Сидоров Иван, ИВТ-21"));

    tabs->setCurrentWidget(window.StudentTable->parentWidget());
    const QAbstractItemModel* students = window.StudentTable->model();
    QCOMPARE(students->rowCount(), 2);
    const auto row = [&](int r) {
        QStringList cells;
        // Columns 0, 4, 5, 6 and 7: the name, the attempts, the best, the last and the mark.
        for (int c : {0, 4, 5, 6, 7})
            cells << students->index(r, c).data().toString();
        return cells;
    };
    // Иванова: three attempts, best 3 of 3 = 100,0, last 1 of 3 = 33,3, and the mark 5 follows the
    // best, not the last.
    QCOMPARE(row(0), QStringList({"Иванова Анна", "3", "100,0", "33,3", "5"}));
    // Петров: one attempt, 2 of 3 = 66,7 for both, which gives 3 under the starting limits and 4
    // once the limit for a 4 is lowered to 60.
    QCOMPARE(row(1), QStringList({"Петров Анна", "1", "66,7", "66,7", "3"}));
    window.Mark4Limit->setValue(60);
    QCOMPARE(row(1).last(), QStringLiteral("4"));
    // The teacher's limits are kept for the next opening.
    QTRY_COMPARE_WITH_TIMEOUT(teacher::readSetting(m_program, "Class", "MarkLimits"),
                              QStringLiteral("85,60,50"), 10000);

    // The list is kept: the next opening shows it again.
    window.hide();
    // Shown again after hiding, the window reloads and the kept list again shows one student
    // missing.
    window.show();
    QVERIFY(loaded.wait(20000));
    tabs->setCurrentWidget(window.MissingList);
    window.TestFilter->setCurrentIndex(1);
    QCOMPARE(window.MissingList->count(), 1);
    window.hide();
    // A second window on the same session reads the saved limits when opened.
    TClassResults another(quiz::TestingSession::program());
    QSignalSpy anotherLoaded(&another, &TClassResults::loadFinished);
    another.show();
    QVERIFY(anotherLoaded.wait(20000));
    QCOMPARE(another.Mark4Limit->value(), 60);
    another.hide();
}

// A new term: a subfolder of the drop box with its owner, group and mode, the setting pointed at
// it, and the earlier records still there to open.
void ClassDeliveryTest::newTermKeepsTheDropBoxShape() {
    const QString root = m_dir->filePath(QStringLiteral("results"));
    QVERIFY(QDir().mkpath(root));
    const bool asRoot = ::geteuid() == 0;
    // As root the folder gets a group of its own; otherwise the process's own group, which a user
    // can give to his own folder.
    const uint group = asRoot ? 54321u : uint(::getegid());
    QVERIFY(::chown(QFile::encodeName(root).constData(), asRoot ? 0 : ::geteuid(), group) == 0);
    // The same drop-box shape as in the tests for students; the new term's subfolder must copy it.
    QVERIFY(::chmod(QFile::encodeName(root).constData(), 03773) == 0);
    const ClassRecord earlier = record(QStringLiteral("Прежний"), QStringLiteral("Г"), QStringLiteral("Т"), 1,
                                       QDateTime::currentDateTime().addDays(-100));
    writeFile(root + u'/' + earlier.id + ".json", recordToJson(earlier));
    writeResultsFolderSetting(m_program, root);
    // The term name comes from a fixed lambda instead of asking; the guard puts the real namer
    // back.
    classui::setTermNamer([](QWidget*, const QString&) { return QStringLiteral("Весна 2027"); });
    const auto restore = qScopeGuard([] { classui::setTermNamer({}); });

    TClassResults window(quiz::TestingSession::program());
    QSignalSpy loaded(&window, &TClassResults::loadFinished), made(&window, &TClassResults::termMade);
    window.show();
    QVERIFY(loaded.wait(20000));
    QCOMPARE(window.ResultsTable->model()->rowCount(), 1);
    // Making a term shows one message, points the setting at the new subfolder and gives it the
    // root's owner, group and mode.
    QTest::mouseClick(window.NewTermButton, Qt::LeftButton);
    QVERIFY(made.wait(20000));
    QCOMPARE(m_messages.size(), 1);
    const QString term = root + QStringLiteral("/Весна 2027");
    QCOMPARE(readResultsFolderSetting(m_program), term);
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(term).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, 03773u);
    QCOMPARE(st.st_gid, group);
    QCOMPARE(st.st_uid, asRoot ? 0u : uint(::geteuid()));
    // The earlier record stays in the root, unmoved.
    QVERIFY(QFileInfo::exists(root + u'/' + earlier.id + ".json")); // nothing moved

    // The window then reads the new, empty term: no records and no problems.
    QVERIFY(loaded.wait(20000)); // the new term, read
    QCOMPARE(window.ResultsTable->model()->rowCount(), 0);
    QCOMPARE(window.ProblemList->model()->rowCount(), 0);
    // Two terms to choose from, the new one chosen; the earlier one is at index 0.
    QCOMPARE(window.TermFilter->count(), 2);
    QCOMPARE(window.TermFilter->currentData().toString(), term);
    window.TermFilter->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which only the user's choice does, so the test
    // emits it to load the earlier term.
    emit window.TermFilter->activated(0);
    QVERIFY(loaded.wait(20000));
    QCOMPARE(window.ResultsTable->model()->rowCount(), 1); // the earlier term opens again
    // Looking at the earlier term does not change the setting, so new runs still go to the new
    // one.
    QCOMPARE(readResultsFolderSetting(m_program), term);   // while new runs go to the new one

    // A second term of the same name is refused, and nothing changes.
    QTest::mouseClick(window.NewTermButton, Qt::LeftButton);
    // A second term of the same name gives a second message and leaves the setting unchanged.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 2, 20000);
    QCOMPARE(readResultsFolderSetting(m_program), term);
    window.hide();
}

// The same executable also serves as the helper processes used above: the lock holder, and the
// --deliver and --keep children. Those modes are handled and left before QApplication is built and
// before any test runs.
int main(int argc, char** argv) {
    // A lock-holder child returns its own exit code, never reaching the test run.
    if (const std::optional<int> code = LockHolder::runIfChild(argc, argv))
        return *code;
    // A --deliver or --keep child, as started by runAs or QProcess::execute in the tests, returns
    // here with its exit code.
    if (const std::optional<int> code = runDeliveryChild(argc, argv))
        return *code;
    // Widgets need a QApplication, which must exist before the test object's member widget is
    // built.
    QApplication app(argc, argv);
    ClassDeliveryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_classdelivery.moc"
