// Teacher access and question authoring through the real windows: the password dialog, the
// change dialog and the authoring window, with message boxes captured instead of shown.
//
// Passwords are never put into a failure message: checks on them are booleans.
#include "AddQuestion.h"
#include "Authentication.h"
#include "FileBytes.h"
#include "LinkLabel.h"
#include "LockHolder.h"
#include "Look.h"
#include "MessageBox.h"
#include "PassChange.h"
#include "PasswordStore.h"
#include "ReadOnlyFile.h"
#include "StudentInfo.h"
#include "TestingWindows.h"
#include "TextFile.h"
#include "TickGapMeter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

namespace {

const QString DefaultPassword = QStringLiteral(BROVINTA_DEFAULT_PASSWORD);

// The template as the file receives it, its last line filled in with a number or untouched:
// seven lines in Windows-1251, CR LF after each.
QByteArray templateBytesAnsi(bool filled = true) {
    QByteArray out = "\r\n__________\r\n";
    for (const char* line :
         {"\xC4\xEE\xE1\xE0\xE2\xEB\xFF\xE5\xEC\xFB\xE9 \xE2\xEE\xEF\xF0\xEE\xF1", // Добавляемый вопрос
          "\xC2\xE0\xF0\xE8\xE0\xED\xF2 \xEE\xF2\xE2\xE5\xF2\xE0 1",
          "\xC2\xE0\xF0\xE8\xE0\xED\xF2 \xEE\xF2\xE2\xE5\xF2\xE0 2",
          "\xC2\xE0\xF0\xE8\xE0\xED\xF2 \xEE\xF2\xE2\xE5\xF2\xE0 3"}) {
        out += line;
        out += "\r\n";
    }
    // Номер правильного ответа
    out += filled
               ? "2"
               : "\xCD\xEE\xEC\xE5\xF0 \xEF\xF0\xE0\xE2\xE8\xEB\xFC\xED\xEE\xE3\xEE \xEE\xF2\xE2\xE5\xF2\xE0";
    return out + "\r\n";
}

QStringList filledTemplate() {
    QStringList lines = TAddQuestion::questionTemplate();
    lines.last() = QStringLiteral("2");
    return lines;
}

// Types any text, Cyrillic included, key by key.
void type(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

class AuthoringTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<quiz::TestingSession> m_session;
    QList<platform::MessageRequest> m_messages;

    QString file(const QString& name) const { return m_dir->filePath(name); }
    QString iniPath() const { return file(QStringLiteral("brovinta.ini")); }

    QStringList texts() const {
        QStringList out;
        for (const auto& m : m_messages)
            out << m.text;
        return out;
    }

    // The program's start: the windows are created and read the settings file.
    void start() {
        stop();
        teacher::setProgramFolder(m_dir->path());
        m_session = std::make_unique<quiz::TestingSession>();
        m_session->setTestFolder(m_dir->path());
        AddQuestion = new TAddQuestion(*m_session);
        StudentInfo = new TStudentInfo(*m_session);
        Authentication = new TAuthentication(*m_session);
        Authentication->FormCreate();
        PassChange = new TPassChange;
        PassChange->FormCreate();
        testingwiring::connectWindows(nullptr);
    }

    void stop() {
        delete PassChange;
        delete Authentication;
        delete StudentInfo;
        delete AddQuestion;
        PassChange = nullptr;
        Authentication = nullptr;
        StudentInfo = nullptr;
        AddQuestion = nullptr;
        m_session.reset();
    }

    void logIn(const QString& password) {
        Authentication->showOrRaise();
        QVERIFY(Authentication->Edit2->text().isEmpty());
        type(Authentication->Edit2, password);
        QTest::mouseClick(Authentication->Button1, Qt::LeftButton);
        // The check runs off the window's thread.
        QTRY_VERIFY_WITH_TIMEOUT(!Authentication->isChecking(), 30000);
    }

    // Opens the change dialog from the password dialog and presses its OK.
    void changePassword(const QString& oldPassword, const QString& newPassword) {
        Authentication->showOrRaise();
        QTest::mouseClick(Authentication->Button2, Qt::LeftButton);
        QVERIFY(PassChange->isVisible());
        QVERIFY(PassChange->Edit1->text().isEmpty() && PassChange->Edit2->text().isEmpty());
        type(PassChange->Edit1, oldPassword);
        type(PassChange->Edit2, newPassword);
        QTest::mouseClick(PassChange->Button1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!PassChange->isChanging(), 30000);
    }

    // Whether a password opens the authoring window, starting from everything hidden.
    bool opens(const QString& password) {
        AddQuestion->hide();
        m_messages.clear();
        logIn(password);
        const bool opened = AddQuestion->isVisible();
        const bool toldWrong = texts() == QStringList{QStringLiteral("Неверный пароль!")};
        AddQuestion->hide();
        return opened && !toldWrong && !Authentication->isVisible();
    }

    bool refused(const QString& password) {
        AddQuestion->hide();
        m_messages.clear();
        logIn(password);
        return !AddQuestion->isVisible() && texts() == QStringList{QStringLiteral("Неверный пароль!")} &&
               !Authentication->isVisible();
    }

    QStringList fileBoxItems() const {
        QStringList items;
        for (int i = 0; i < AddQuestion->ComboBox1->count(); ++i)
            items << AddQuestion->ComboBox1->itemText(i);
        return items;
    }

    void pressAdd(const QString& fileBoxText) {
        m_messages.clear();
        AddQuestion->ComboBox1->setEditText(fileBoxText);
        QTest::mouseClick(AddQuestion->AddQuestionButton, Qt::LeftButton);
        // The append runs off the window's thread.
        QTRY_VERIFY_WITH_TIMEOUT(!AddQuestion->isAdding(), 30000);
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_messages.clear();
        platform::setMessageInterceptor([this](const platform::MessageRequest& r) {
            m_messages << r;
            return platform::MbOk;
        });
        teacher::setHashCost(teacher::minimumHashCost());
        start();
    }

    void cleanup() {
        // No password typed in a test ever shows in a message.
        for (const auto& m : std::as_const(m_messages))
            QVERIFY(!m.text.contains(QStringLiteral("новый")) && !m.text.contains(DefaultPassword) &&
                    !m.text.contains(QStringLiteral("$argon2id$")));
        stop();
        platform::setMessageInterceptor({});
        teacher::setProgramFolder(QString());
        m_dir.reset();
    }

    void windowsAreNonModalAndMasked() {
        Authentication->showOrRaise();
        QCOMPARE(Authentication->windowModality(), Qt::NonModal);
        QCOMPARE(Authentication->Edit2->echoMode(), QLineEdit::Password);
        QCOMPARE(Authentication->Edit1->echoMode(), QLineEdit::Normal);
        QCOMPARE(PassChange->Edit1->echoMode(), QLineEdit::Password);
        QCOMPARE(PassChange->Edit2->echoMode(), QLineEdit::Password);
        QTest::mouseClick(Authentication->Button2, Qt::LeftButton);
        QCOMPARE(PassChange->windowModality(), Qt::NonModal);
        QVERIFY(Authentication->isVisible() && PassChange->isVisible());
    }

    // A fresh installation: the default opens the window and is the old password of a change;
    // after the change only the new one works, and the file holds its hash.
    void freshInstallationAndChange() {
        QVERIFY(!QFileInfo::exists(iniPath()));
        QVERIFY(opens(DefaultPassword));

        m_messages.clear();
        changePassword(DefaultPassword, QStringLiteral("новый 1"));
        QCOMPARE(texts(), QStringList{QStringLiteral("Пароль успешно изменен!")});
        QVERIFY(!PassChange->isVisible());
        QVERIFY(!Authentication->isVisible());
        const QByteArray ini = readAll(iniPath());
        QVERIFY(ini.startsWith("[Pas]\r\nPass=$argon2id$"));
        QVERIFY(!ini.contains(QStringLiteral("новый").toUtf8()));

        QVERIFY(opens(QStringLiteral("новый 1")));
        QVERIFY(refused(DefaultPassword));
        QVERIFY(refused(QStringLiteral("Новый 1")));
        QVERIFY(refused(QStringLiteral("новый 1 ")));

        // The change dialog takes the new password as the old one too.
        m_messages.clear();
        changePassword(DefaultPassword, QStringLiteral("x"));
        QCOMPARE(texts(), QStringList{QStringLiteral("Старый пароль неверный!")});
        changePassword(QStringLiteral("новый 1"), QStringLiteral("новый 2"));
        QCOMPARE(texts().last(), QStringLiteral("Пароль успешно изменен!"));
        QVERIFY(opens(QStringLiteral("новый 2")));

        // The next start reads it from the file.
        start();
        QVERIFY(opens(QStringLiteral("новый 2")));
        QVERIFY(refused(DefaultPassword));
    }

    // A wrong old password: a message, the change dialog hides, the password dialog stays.
    void wrongOldPassword() {
        const QByteArray before = "[Pas]\r\nPass=old\r\n";
        QVERIFY(writeAll(iniPath(), before));
        start();
        changePassword(QStringLiteral("olD"), QStringLiteral("новый"));
        QCOMPARE(texts(), QStringList{QStringLiteral("Старый пароль неверный!")});
        QVERIFY(!PassChange->isVisible());
        QVERIFY(Authentication->isVisible());
        QCOMPARE(readAll(iniPath()), before);
        QVERIFY(opens(QStringLiteral("old")));
    }

    // An older installation's password in the clear works, and a change hashes it.
    void legacyClearPassword() {
        QVERIFY(writeAll(iniPath(), "; school\r\n[Pas]\r\nPass=old\r\n"));
        start();
        QVERIFY(opens(QStringLiteral("old")));
        QVERIFY(refused(DefaultPassword));
        changePassword(QStringLiteral("old"), QStringLiteral("новый"));
        const QByteArray ini = readAll(iniPath());
        QVERIFY(ini.startsWith("; school\r\n[Pas]\r\nPass=$argon2id$"));
        QVERIFY(!ini.contains("old"));
        QVERIFY(opens(QStringLiteral("новый")));
    }

    void emptyPassword() {
        changePassword(DefaultPassword, QString());
        QCOMPARE(texts(), QStringList{QStringLiteral("Пароль успешно изменен!")});
        QVERIFY(opens(QString()));
        QVERIFY(refused(DefaultPassword));
    }

    // A settings file that cannot be written: the error names it, nothing changes, both
    // dialogs stay open.
    void readOnlySettingsFile() {
        const QByteArray before = "[Pas]\r\nPass=old\r\n";
        QVERIFY(writeAll(iniPath(), before));
        start();
        {
            ReadOnlyFile guard(iniPath());
            if (!guard.ok())
                QSKIP(ReadOnlyFile::whyNot());
            changePassword(QStringLiteral("old"), QStringLiteral("новый"));
        }
        QCOMPARE(texts(), QStringList{QStringLiteral("Unable to write to %1.").arg(iniPath())});
        QCOMPARE(m_messages.first().icon, platform::MsgIcon::Error);
        QVERIFY(PassChange->isVisible());
        QVERIFY(Authentication->isVisible());
        QCOMPARE(readAll(iniPath()), before);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("brovinta.ini")});
        PassChange->hide();
        QVERIFY(opens(QStringLiteral("old")));
        QVERIFY(refused(QStringLiteral("новый")));
    }

    // Settings that are there but cannot be trusted let nobody in, the default least of all: the
    // error report names the file and the reason, at the log-in and at a change alike.
    void damagedSettingsFileLetsNobodyIn() {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("brovinta.ini")));
        const QString report =
            QStringLiteral("The settings file \"%1\" cannot be used. Not a regular file.").arg(iniPath());
        logIn(DefaultPassword);
        QCOMPARE(texts(), QStringList{report});
        QCOMPARE(m_messages.first().icon, platform::MsgIcon::Error);
        QVERIFY(!AddQuestion->isVisible());
        m_messages.clear();
        changePassword(DefaultPassword, QStringLiteral("новый"));
        QCOMPARE(texts(), QStringList{report});
        QVERIFY(PassChange->isVisible());
        PassChange->hide();

        QDir(iniPath()).removeRecursively();
        QVERIFY(writeAll(iniPath(), "[Pas\r\nPass=x\r\n"));
        m_messages.clear();
        logIn(DefaultPassword);
        QCOMPARE(texts().size(), 1);
        QVERIFY(texts().first().startsWith(
            QStringLiteral("The settings file \"%1\" cannot be used.").arg(iniPath())));
        QVERIFY(!AddQuestion->isVisible());
    }

    // A copy started before another one changed the password: the next check reads the new one.
    void changeByAnotherCopyHoldsAtOnce() {
        QVERIFY(opens(DefaultPassword));
        QCOMPARE(teacher::changePassword(m_dir->path(), teacher::Secret::fromText(DefaultPassword),
                                         teacher::Secret::fromText(QStringLiteral("новый"))),
                 teacher::ChangeOutcome::Changed);
        QVERIFY(refused(DefaultPassword));
        QVERIFY(opens(QStringLiteral("новый")));
    }

    // The hash of a check takes a noticeable time (here at the greatest cost a stored hash may
    // ask for): the window keeps answering meanwhile, and shows that it is busy.
    void checkKeepsWindowAnswering() {
        teacher::setHashCost({2, std::size_t(64) << 20});
        teacher::changePassword(m_dir->path(), teacher::Secret::fromText(DefaultPassword),
                                teacher::Secret::fromText(QStringLiteral("новый")));
        teacher::setHashCost(teacher::minimumHashCost());
        Authentication->showOrRaise();
        type(Authentication->Edit2, QStringLiteral("новый"));
        TickGapMeter meter;
        QTest::mouseClick(Authentication->Button1, Qt::LeftButton);
        QVERIFY(Authentication->isChecking());
        QVERIFY(!Authentication->Button1->isEnabled() && !Authentication->Button2->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!Authentication->isChecking(), 30000);
        const qint64 longestGap = meter.longestGapMs(), took = meter.elapsedMs();
        qInfo("longest gap between 10 ms ticks %lld ms of %lld", longestGap, took);
        QVERIFY(AddQuestion->isVisible());
        QVERIFY(Authentication->Button1->isEnabled());
        // A check made on the window's thread takes a sixth of a second at the greatest cost: too
        // short for a bound that holds on a loaded machine, so `isChecking()` above is what tells
        // that fault; the bound catches a window held for longer.
        QVERIFY2(
            longestGap < TickGapMeter::boundMs(took, 500),
            qPrintable(QStringLiteral("the window stood still for %1 ms of %2").arg(longestGap).arg(took)));
    }

    void passwordBoxesEmptiedAtShowing() {
        Authentication->showOrRaise();
        type(Authentication->Edit2, QStringLiteral("typed"));
        Authentication->hide();
        Authentication->showOrRaise();
        QVERIFY(Authentication->Edit2->text().isEmpty());
        QTest::mouseClick(Authentication->Button2, Qt::LeftButton);
        type(PassChange->Edit1, QStringLiteral("a"));
        type(PassChange->Edit2, QStringLiteral("b"));
        PassChange->hide();
        QTest::mouseClick(Authentication->Button2, Qt::LeftButton);
        QVERIFY(PassChange->Edit1->text().isEmpty() && PassChange->Edit2->text().isEmpty());
    }

    void studentName() {
        QVERIFY(Authentication->Label3->isVisibleTo(Authentication));
        Authentication->showOrRaise();
        QTest::mouseClick(Authentication->Label3, Qt::LeftButton);
        QVERIFY(StudentInfo->isVisible());
        Authentication->setStudentName(QStringLiteral("Иван"));
        QCOMPARE(Authentication->Edit1->text(), QStringLiteral("Иван"));
        QVERIFY(!Authentication->Label3->isVisibleTo(Authentication));
    }

    void dialogAsksForItsWindows_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("right password") << "Button1" << QByteArray(SIGNAL(authoringWanted()));
        QTest::newRow("password change") << "Button2" << QByteArray(SIGNAL(passwordChangeWanted()));
        QTest::newRow("student") << "Label3" << QByteArray(SIGNAL(studentFormWanted()));
    }

    // The password dialog opens no window of its own accord: it asks once, and whoever listens
    // shows the window.
    void dialogAsksForItsWindows() {
        QFETCH(QString, control);
        QFETCH(QByteArray, signal);
        QVERIFY(QObject::disconnect(Authentication, signal.constData(), nullptr, nullptr));
        QSignalSpy asked(Authentication, signal.constData());
        Authentication->showOrRaise();
        if (control == u"Button1")
            type(Authentication->Edit2, DefaultPassword);
        auto* clicked = Authentication->findChild<QWidget*>(control);
        QVERIFY(clicked);
        QTest::mouseClick(clicked, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!Authentication->isChecking(), 30000);
        QCOMPARE(asked.count(), 1);
        QVERIFY(texts().isEmpty());
        for (const TForm* window : {static_cast<TForm*>(AddQuestion), static_cast<TForm*>(PassChange),
                                    static_cast<TForm*>(StudentInfo)})
            QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
    }

    // Each showing offers the session's tests once, in their order, with the template in the
    // editor; files the session does not list as tests are not offered.
    void fileBoxOnEveryShowing() {
        for (int n = 0; n < 12; ++n)
            QVERIFY(writeAll(file(QStringLiteral("Test_%1.tr").arg(n)), "T\r\n"));
        for (const char* name : {"extra.tr", "notes.txt", "Test_13.tr"})
            QVERIFY(writeAll(file(QString::fromLatin1(name)), "T\r\n"));
        m_session->findTests();
        QStringList listed;
        for (int n = 0; n < 12; ++n)
            listed << QStringLiteral("Test_%1.tr").arg(n);
        for (int showing = 0; showing < 3; ++showing) {
            AddQuestion->showOrRaise();
            QCOMPARE(fileBoxItems(), listed);
            QCOMPARE(AddQuestion->ComboBox1->currentText(), QStringLiteral("Выберите тест"));
            QCOMPARE(AddQuestion->editorLines(), TAddQuestion::questionTemplate());
            AddQuestion->RichEdit1->setPlainText(QStringLiteral("edited"));
            AddQuestion->ComboBox1->setEditText(QStringLiteral("Test_1.tr"));
            AddQuestion->hide();
        }
        // A test the session adds while the window is open joins the list; the typed name stays.
        AddQuestion->showOrRaise();
        AddQuestion->ComboBox1->setEditText(QStringLiteral("Test_3.tr"));
        QVERIFY(writeAll(file(QStringLiteral("Test_12.tr")), "T\r\n"));
        m_session->addTest({12, QStringLiteral("T")});
        QCOMPARE(fileBoxItems(), listed << QStringLiteral("Test_12.tr"));
        QCOMPARE(AddQuestion->ComboBox1->currentText(), QStringLiteral("Test_3.tr"));
    }

    // The template as it stands would break the test for everyone: refused, with the line and the
    // reason. Filled in, it is appended, twice; the window keeps its text.
    void templateRefusedFilledTemplateAppended() {
        QVERIFY(writeAll(file(QStringLiteral("Test_0.tr")), "Title\r\n"));
        AddQuestion->showOrRaise();
        pressAdd(QStringLiteral("Test_0.tr"));
        QCOMPARE(texts(),
                 QStringList{QStringLiteral(
                     "Вопросы не добавлены: с ними тест перестал бы загружаться. Строка 7 "
                     "добавляемого текста «Номер правильного ответа» должна быть номером правильного "
                     "варианта: целым числом, например 1, 2 или 3.")});
        QCOMPARE(m_messages.first().icon, platform::MsgIcon::Error);
        QCOMPARE(readAll(file(QStringLiteral("Test_0.tr"))), QByteArray("Title\r\n"));
        QCOMPARE(AddQuestion->editorLines(), TAddQuestion::questionTemplate());

        AddQuestion->RichEdit1->setPlainText(filledTemplate().join(u'\n'));
        pressAdd(QStringLiteral("Test_0.tr"));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().text, QStringLiteral("Вопрос(ы) добавлены в файл "));
        QCOMPARE(m_messages.first().icon, platform::MsgIcon::Information);
        QCOMPARE(readAll(file(QStringLiteral("Test_0.tr"))), "Title\r\n" + templateBytesAnsi());
        QVERIFY(AddQuestion->isVisible());
        QCOMPARE(AddQuestion->editorLines(), filledTemplate());
        pressAdd(QStringLiteral("Test_0.tr"));
        QCOMPARE(readAll(file(QStringLiteral("Test_0.tr"))),
                 "Title\r\n" + templateBytesAnsi() + templateBytesAnsi());
    }

    // Typed lines, a final line break in the editor, a file without one.
    void typedLinesAndFinalBreaks() {
        QVERIFY(writeAll(file(QStringLiteral("Test_0.tr")), "Title\r\n__________\r\nq\r\na\r\nb\r\nc\r\n1"));
        AddQuestion->showOrRaise();
        AddQuestion->RichEdit1->setPlainText(QStringLiteral("__________\nВопрос\n1\n2\n3\n2\n"));
        QCOMPARE(AddQuestion->editorLines().size(), 6);
        pressAdd(QStringLiteral("Test_0.tr"));
        QCOMPARE(readAll(file(QStringLiteral("Test_0.tr"))),
                 QByteArray("Title\r\n__________\r\nq\r\na\r\nb\r\nc\r\n1\r\n__________"
                            "\r\n\xC2\xEE\xEF\xF0\xEE\xF1\r\n1\r\n2\r\n3\r\n2\r\n"));
    }

    void fileWithoutFinalBreakGetsTemplate() {
        QVERIFY(writeAll(file(QStringLiteral("Test_0.tr")), "Title\r\n__________\r\nq\r\na\r\nb\r\nc\r\n1"));
        AddQuestion->showOrRaise();
        AddQuestion->RichEdit1->setPlainText(filledTemplate().join(u'\n'));
        pressAdd(QStringLiteral("Test_0.tr"));
        QCOMPARE(readAll(file(QStringLiteral("Test_0.tr"))),
                 "Title\r\n__________\r\nq\r\na\r\nb\r\nc\r\n1" + templateBytesAnsi());
    }

    void utf8FileGetsUtf8() {
        const QByteArray before = "\xEF\xBB\xBF" + QStringLiteral("Тест\r\n").toUtf8();
        QVERIFY(writeAll(file(QStringLiteral("Test_0.tr")), before));
        AddQuestion->showOrRaise();
        AddQuestion->RichEdit1->setPlainText(filledTemplate().join(u'\n'));
        pressAdd(QStringLiteral("Test_0.tr"));
        QCOMPARE(readAll(file(QStringLiteral("Test_0.tr"))),
                 before + (filledTemplate().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }

    void readOnlyTestFile() {
        QVERIFY(writeAll(file(QStringLiteral("Test_0.tr")), "Title\r\n"));
        AddQuestion->showOrRaise();
        ReadOnlyFile guard(file(QStringLiteral("Test_0.tr")));
        if (!guard.ok())
            QSKIP(ReadOnlyFile::whyNot());
        pressAdd(QStringLiteral("Test_0.tr"));
        QCOMPARE(texts(), QStringList{QStringLiteral("File access denied.")});
        QCOMPARE(m_messages.first().icon, platform::MsgIcon::Error);
        QCOMPARE(readAll(file(QStringLiteral("Test_0.tr"))), QByteArray("Title\r\n"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Test_0.tr")});
    }

    // A disk that fills up during the append: the error, and the file as it was.
    void fullDiskLeavesTestFile() {
        QVERIFY(writeAll(file(QStringLiteral("Test_0.tr")), "Title\r\n"));
        AddQuestion->showOrRaise();
        AddQuestion->RichEdit1->setPlainText(filledTemplate().join(u'\n'));
        textfile::setWriteFault(textfile::WriteFault{textfile::WriteStep::Write, ENOSPC});
        pressAdd(QStringLiteral("Test_0.tr"));
        textfile::setWriteFault(std::nullopt);
        QCOMPARE(texts(), QStringList{QStringLiteral("Disk full.")});
        QCOMPARE(readAll(file(QStringLiteral("Test_0.tr"))), QByteArray("Title\r\n"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Test_0.tr")});
    }

    // Another copy holds the test file's lock while the teacher presses the button: the window
    // keeps answering and shows that it is busy, and the outcome is told once, also when the
    // window was closed meanwhile.
    void lockHeldByAnotherCopy_data() {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<int>("meanwhile"); // 0 nothing, 1 closed, 2 closed and shown again
        QTest::addColumn<bool>("added");
        QTest::addColumn<bool>("numbering"); // the folder's numbering lock, not the file's
        QTest::newRow("released within the wait") << 2000 << 0 << true << false;
        QTest::newRow("window closed meanwhile") << 2000 << 1 << true << false;
        QTest::newRow("closed and shown again meanwhile") << 2000 << 2 << true << false;
        QTest::newRow("held past the wait") << 4000 << 0 << false << false;
        // Another copy renumbering the tests: the append waits for it.
        QTest::newRow("renumbering, released within the wait") << 2000 << 0 << true << true;
        QTest::newRow("renumbering past the wait") << 4000 << 0 << false << true;
    }
    void lockHeldByAnotherCopy() {
        QFETCH(int, holdMs);
        QFETCH(int, meanwhile);
        QFETCH(bool, added);
        QFETCH(bool, numbering);
        const QString path = file(QStringLiteral("Test_0.tr"));
        QVERIFY(writeAll(path, "Title\r\n"));
        AddQuestion->showOrRaise();
        AddQuestion->RichEdit1->setPlainText(filledTemplate().join(u'\n'));
        m_messages.clear();
        AddQuestion->ComboBox1->setEditText(QStringLiteral("Test_0.tr"));
        LockHolder other;
        const QString held = numbering ? QFileInfo(path).canonicalPath() + QStringLiteral("/Test_new.lock")
                                       : QFileInfo(path).canonicalFilePath() + QStringLiteral(".lock");
        QVERIFY(other.start(held, holdMs));
        TickGapMeter meter;
        QTest::mouseClick(AddQuestion->AddQuestionButton, Qt::LeftButton);
        QVERIFY(AddQuestion->isAdding());
        QVERIFY(!AddQuestion->AddQuestionButton->isEnabled());
        QVERIFY(AddQuestion->AddState->isVisibleTo(AddQuestion));
        QVERIFY(AddQuestion->client()->rect().contains(AddQuestion->AddState->geometry()));
        QCOMPARE(AddQuestion->cursor().shape(), Qt::BusyCursor);
        QVERIFY(m_messages.isEmpty());
        if (meanwhile >= 1)
            AddQuestion->hide();
        if (meanwhile == 2) {
            AddQuestion->showOrRaise();
            QVERIFY(!AddQuestion->AddQuestionButton->isEnabled());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!AddQuestion->isAdding(), 15000);
        const qint64 gap = meter.longestGapMs();
        QTest::qWait(50);
        QVERIFY(AddQuestion->AddQuestionButton->isEnabled());
        QVERIFY(!AddQuestion->AddState->isVisibleTo(AddQuestion));
        QCOMPARE(AddQuestion->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(AddQuestion->isVisible(), meanwhile != 1);
        if (added) {
            QCOMPARE(texts(), QStringList{QStringLiteral("Вопрос(ы) добавлены в файл ")});
            QCOMPARE(readAll(path), "Title\r\n" + templateBytesAnsi());
        } else {
            QCOMPARE(texts(), QStringList{QStringLiteral("The process cannot access the file because it "
                                                         "is being used by another process.")});
            QCOMPARE(m_messages.first().icon, platform::MsgIcon::Error);
            QCOMPARE(readAll(path), QByteArray("Title\r\n"));
        }
        QVERIFY(other.finish());
        qInfo("longest gap between 10 ms ticks while another copy held the lock: %lld ms", gap);
        // Waiting on the window's thread would stop the ticks for as long as the append waits.
        const int waited = std::min(holdMs, 3000);
        QVERIFY2(gap < waited / 2, qPrintable(QStringLiteral("the window stood still for %1 ms").arg(gap)));
    }

    void namesThatAreNoTestFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("untouched box")
            << QStringLiteral("Выберите тест") << QStringLiteral("The specified file was not found.");
        QTest::newRow("new name") << QStringLiteral("Test_9.tr")
                                  << QStringLiteral("The specified file was not found.");
        QTest::newRow("parent") << QStringLiteral("..") << QStringLiteral("File access denied.");
        QTest::newRow("300 characters") << QStringLiteral("Test_0.tr") + QString(291, u'x')
                                        << QStringLiteral("The specified file was not found.");
        QTest::newRow("control character")
            << QStringLiteral("Test_0.tr\x01") << QStringLiteral("The specified file was not found.");
    }
    void namesThatAreNoTestFile() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QVERIFY(writeAll(file(QStringLiteral("Test_0.tr")), "Title\r\n"));
        AddQuestion->showOrRaise();
        pressAdd(name);
        QCOMPARE(texts(), QStringList{message});
        QCOMPARE(readAll(file(QStringLiteral("Test_0.tr"))), QByteArray("Title\r\n"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Test_0.tr")});
    }
};

int main(int argc, char** argv) {
    if (const std::optional<int> code = LockHolder::runIfChild(argc, argv))
        return *code;
    QApplication app(argc, argv);
    look::registerFonts();
    app.setFont(look::tahoma(11));
    AuthoringTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_authoring.moc"
