// The class results window's load from the window's side.
#include "ClassRecord.h"
#include "ClassResults.h"
#include "FileBytes.h"
#include "PasswordStore.h"
#include "TestingSession.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

class ClassResultsTest : public QObject {
    Q_OBJECT
private slots:
    // Test mode makes QStandardPaths return separate test locations, so the window and the records
    // it loads do not touch the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Minimising the window during a load hides it without closing it: the load must not be
    // stopped, as nothing reads the folder again when the window is restored.
    void minimisedWindowFinishesItsLoad() {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("program")),
                      results = dir.filePath(QStringLiteral("results"));
        QVERIFY(QDir().mkpath(program));
        QVERIFY(QDir().mkpath(results));
        teacher::setProgramFolder(program);
        quiz::ClassRecord r;
        r.id = quiz::newRecordId();
        r.version = QStringLiteral("0.1");
        r.testTitle = QStringLiteral("Логика");
        r.testFile = QStringLiteral("Test_0.tr");
        r.testSha256 = quiz::sha256Hex("x");
        r.student = {QStringLiteral("Иванова"), QStringLiteral("Анна"), QString(),
                     QStringLiteral("1"),       QStringLiteral("Г1"),   QString()};
        r.studentNamed = true;
        r.finished = QDateTime::currentDateTime();
        r.started = r.finished.addSecs(-300);
        r.questionCount = 3;
        r.rightCount = 2;
        // The record is written to the results folder as "<id>.json", and it is the only file
        // there, so a finished load must show exactly one row.
        writeFile(results + u'/' + r.id + QStringLiteral(".json"), quiz::recordToJson(r));

        TClassResults window(quiz::TestingSession::program());
        window.show();
        // The spy is created before reload() starts, so loadFinished cannot be emitted before
        // anything is listening for it.
        QSignalSpy loaded(&window, &TClassResults::loadFinished);
        window.reload(results);
        // The window is minimised straight after reload() returns, while the load is still
        // running.
        window.setWindowState(Qt::WindowMinimized);
        // wait() runs the event loop for up to 20 seconds and returns true only if loadFinished
        // arrived in that time.
        QVERIFY(loaded.wait(20000));
        window.setWindowState(Qt::WindowNoState);
        QVERIFY(!window.isLoading());
        QCOMPARE(window.ResultsTable->model()->rowCount(), 1);
        window.close();
        teacher::setProgramFolder(QString());
    }
};

QTEST_MAIN(ClassResultsTest)
#include "tst_classresults.moc"
