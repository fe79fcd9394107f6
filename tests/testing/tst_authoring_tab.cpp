// Questions added in the authoring window, seen from the testing tab of the real program: they
// are part of the test from its next loading, and the template as it stands, which would break
// the test for every student, is refused.
#include "AddQuestion.h"
#include "AnsiString.h"
#include "Authentication.h"
#include "CloseUpComboBox.h"
#include "MessageBox.h"
#include "PasswordStore.h"
#include "RadioGroup.h"
#include "TestFile.h"
#include "TestingSession.h"
#include "TestingWindows.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

// Drives the real testing window. Each slot starts from the one-question test that init writes,
// and m_log records every message box shown.
class AuthoringTabTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_cwd;
    // m_folder is the program folder holding Test_0.tr; m_cwd becomes the current directory in
    // initTestCase.
    QTemporaryDir m_folder;
    std::unique_ptr<testsupport::BoxLog> m_log;
    std::unique_ptr<testsupport::TestingDesk> m_desk;
    // The widgets, found by object name in initTestCase, which fails unless all four are there.
    CloseUpComboBox* m_box = nullptr;
    QLabel* m_question = nullptr;
    RadioGroup* m_answers = nullptr;
    QCommandLinkButton* m_next = nullptr;

    QString testPath() const { return quiz::testFilePath(m_folder.path(), 0); }

    // Picks a row of the test list the way a user does: open the popup, select the row, press
    // Return. processEvents lets the close-up handling run, and the last wait lasts until the
    // session has finished loading that test.
    void closeList(int row) {
        m_box->showPopup();
        QAbstractItemView* view = m_box->view();
        QTRY_VERIFY(view->isVisible());
        view->setCurrentIndex(m_box->model()->index(row, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
        QCoreApplication::processEvents();
        QTRY_VERIFY(!m_desk->session.testLoading());
    }

    // Loads the first test and answers every question with variant 1; returns the questions shown.
    QStringList run() {
        closeList(0);
        QStringList shown;
        // Stops when the next button is disabled, or after MaxQuestions + 1 questions, so a button
        // that never disables cannot loop for ever.
        while (m_next->isEnabled() && shown.size() <= quiz::MaxQuestions) {
            shown << m_question->text();
            // The click lands 6 px from the left at half height, on the radio button's indicator
            // rather than its text.
            QTest::mouseClick(m_answers->button(0), Qt::LeftButton, {},
                              QPoint(6, m_answers->button(0)->height() / 2));
            QTest::mouseClick(m_next, Qt::LeftButton);
        }
        return shown;
    }

    // Through the password dialog with the default password, then the add button.
    void addQuestions(const QString& editorText,
                      const QString& message = QStringLiteral("Вопрос(ы) добавлены в файл ")) {
        // The link asks for the teacher password first; the default password then opens the
        // authoring window.
        m_desk->tab->AddQuestions_forMainClick();
        QVERIFY(testsupport::enterTeacherPassword(Authentication, QStringLiteral(BROVINTA_DEFAULT_PASSWORD)));
        QVERIFY(AddQuestion->isVisible());
        AddQuestion->ComboBox1->setEditText(QStringLiteral("Test_0.tr"));
        // A null text leaves the editor as it is, which is the template in
        // templateAsItStandsLeavesTheTestWhole.
        if (!editorText.isNull())
            AddQuestion->RichEdit1->setPlainText(editorText);
        // Cleared before the click so only the boxes from this add are compared.
        m_log->boxes.clear();
        QTest::mouseClick(AddQuestion->AddQuestionButton, Qt::LeftButton);
        // The adding runs while the window goes on; this waits up to 30 s for it to end.
        QTRY_VERIFY_WITH_TIMEOUT(!AddQuestion->isAdding(), 30000);
        // Exactly one box with the expected text, whether success or refusal.
        QCOMPARE(m_log->texts(), QStringList{message});
        m_log->boxes.clear();
        AddQuestion->hide();
    }

    void writeTest() {
        QFile f(testPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // ANSI-encoded with CRLF: the title "Тест" and one question "Старый" whose right variant
        // is 1.
        const QByteArray bytes =
            ansi::fromUnicode(QStringLiteral("Тест\r\n__________\r\nСтарый\r\n1\r\n2\r\n3\r\n1\r\n"));
        QCOMPARE(f.write(bytes), bytes.size());
    }

private slots:
    void initTestCase() {
        m_log = std::make_unique<testsupport::BoxLog>();
        // An empty temporary directory becomes current, so relative paths the program uses resolve
        // there.
        QVERIFY(QDir::setCurrent(m_cwd.path()));
        // The lowest hash cost keeps each password check in the slots quick.
        teacher::setHashCost(teacher::minimumHashCost());
        teacher::setProgramFolder(m_folder.path());
        m_desk = std::make_unique<testsupport::TestingDesk>(m_folder.path());
        m_desk->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_desk->window));
        m_box = m_desk->window.findChild<CloseUpComboBox*>("TestBox");
        m_question = m_desk->window.findChild<QLabel*>("Question");
        m_answers = m_desk->window.findChild<RadioGroup*>("AnswerGroup");
        m_next = m_desk->window.findChild<QCommandLinkButton*>("TestButton");
        QVERIFY(m_box && m_question && m_answers && m_next);
    }

    void init() {
        // The file is rewritten before every slot, and useFolder makes the desk read the folder
        // again, so questions added by one slot are gone in the next.
        writeTest();
        m_desk->useFolder(m_folder.path());
        m_log->boxes.clear();
    }

    void cleanupTestCase() {
        // The desk is destroyed while the program folder is still set, and only then is the folder
        // cleared and the log dropped.
        m_desk.reset();
        teacher::setProgramFolder(QString());
        m_log.reset();
    }

    void addedQuestionIsAskedAtNextLoading() {
        QCOMPARE(run(), QStringList{QStringLiteral("Старый")});
        // The editor text uses bare \n breaks, and no leading empty line is needed because the
        // file ends with CRLF.
        addQuestions(QStringLiteral("__________\nНовый вопрос\nа\nб\nв\n3"));
        QStringList shown = run();
        // Sorted before comparing, so the order in which the questions are asked is not checked.
        shown.sort();
        QCOMPARE(shown, (QStringList{QStringLiteral("Новый вопрос"), QStringLiteral("Старый")}));
        QVERIFY2(m_log->boxes.isEmpty(), qPrintable(m_log->texts().join(u'\n')));
    }

    void templateAsItStandsLeavesTheTestWhole() {
        // A null editor text keeps the template, which is refused with the line-7 message.
        addQuestions(QString(), QStringLiteral("Вопросы не добавлены: с ними тест перестал бы загружаться. "
                                               "Строка 7 добавляемого текста «Номер правильного ответа» "
                                               "должна быть номером правильного варианта: целым числом, "
                                               "например 1, 2 или 3."));
        // After the refusal the test still loads and asks its single old question.
        QCOMPARE(run(), QStringList{QStringLiteral("Старый")});
        QVERIFY2(m_log->boxes.isEmpty(), qPrintable(m_log->texts().join(u'\n')));
    }
};

int main(int argc, char** argv) {
    testsupport::TestingApplication app(argc, argv);
    AuthoringTabTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_authoring_tab.moc"
