// The teacher's question banks: the tools open only after the teacher password, a generated or
// imported test joins the session's list and so the testing tab at once, an unreadable file
// creates nothing, and a test named on the command line is loaded on the tab.
#include "AddQuestion.h"
#include "AnsiString.h"
#include "Authentication.h"
#include "CalculatorCommands.h"
#include "CloseUpComboBox.h"
#include "FifoGuard.h"
#include "FileBytes.h"
#include "GenerateTest.h"
#include "LockHolder.h"
#include "MessageBox.h"
#include "PasswordStore.h"
#include "QuestionBanks.h"
#include "QuestionExchange.h"
#include "TestFile.h"
#include "TestingSession.h"
#include "TestingTab.h"
#include "TestingWindows.h"
#include "TickGapMeter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Flattens questions to one line each, "text|v1|v2|v3|right", joined with newlines, so lists read
// by different importers compare as plain strings. For example, OneQuestionTest gives
// "Вопрос|а|б|в|2".
QString flat(const QList<quiz::Question>& qs) {
    QStringList out;
    for (const quiz::Question& q : qs)
        out << QStringList{q.text, q.variants[0], q.variants[1], q.variants[2], QString::number(q.right)}
                   .join(u'|');
    return out.join(u'\n');
}

// The test every slot starts from: the title "Исходный" and one question whose right variant is 2,
// ANSI-encoded with CRLF.
const QByteArray OneQuestionTest =
    ansi::fromUnicode(QStringLiteral("Исходный\r\n__________\r\nВопрос\r\nа\r\nб\r\nв\r\n2\r\n"));

} // namespace

// Each slot starts from a program folder holding only Test_0.tr, so a new test is always numbered
// 1.
class BanksTabTest : public QObject {
    Q_OBJECT

    testsupport::BoxLog m_log;
    // Alias for the log's list of message boxes, so slots can clear it or read its first entry
    // directly.
    QList<platform::MessageRequest>& m_boxes = m_log.boxes;
    std::unique_ptr<testsupport::TestingDesk> m_desk;
    QTemporaryDir m_cwd;
    QTemporaryDir m_folder;
    // A folder outside the program folder for import sources, export targets and tests given as
    // arguments.
    QTemporaryDir m_outside;
    CloseUpComboBox* m_box = nullptr;
    QLabel* m_question = nullptr;
    QCommandLinkButton* m_next = nullptr;

    enum class Tool { Generate, Import, Export };
    // The tool as the teacher's menu opens it: the password dialog answered with `password`.
    void viaPassword(Tool tool, const QString& password) {
        // The folder path is captured by value for the lambda, which askFor may run after
        // viaPassword has returned.
        Authentication->askFor([tool, folder = m_folder.path()] {
            if (tool == Tool::Generate) {
                GenerateTest->setTestFolder(folder);
                GenerateTest->showOrRaise();
            } else {
                QuestionBanks->setTestFolder(folder);
                QuestionBanks->showPage(tool == Tool::Import);
            }
        });
        QVERIFY(testsupport::enterTeacherPassword(Authentication, password));
        // The dialog is closed after both a right and a wrong password.
        QVERIFY(!Authentication->isVisible());
    }
    QStringList testFiles() const {
        // Only files matching Test_*.tr are listed, sorted by name, so import sources and exports
        // in m_outside never count.
        return QDir(m_folder.path()).entryList({QStringLiteral("Test_*.tr")}, QDir::Files, QDir::Name);
    }
    QString boxTexts() const { return m_log.texts().join(u'\n'); }

private slots:
    void initTestCase() {
        // Question boxes are answered with Cancel unless usedTitleIsAskedAbout sets another answer
        // for its row.
        m_log.questionAnswer = platform::MbCancel;
        QVERIFY(QDir::setCurrent(m_cwd.path()));
        teacher::setHashCost(teacher::minimumHashCost());
        teacher::setProgramFolder(m_folder.path());
        m_desk = std::make_unique<testsupport::TestingDesk>(m_folder.path());
        m_desk->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_desk->window));
        m_box = m_desk->window.findChild<CloseUpComboBox*>("TestBox");
        m_question = m_desk->window.findChild<QLabel*>("Question");
        m_next = m_desk->window.findChild<QCommandLinkButton*>("TestButton");
        QVERIFY(m_box && m_question && m_next);
    }

    void init() {
        // Removes tests made by earlier slots before Test_0.tr is rewritten.
        for (const QString& f : testFiles())
            QVERIFY(QFile::remove(QDir(m_folder.path()).filePath(f)));
        writeFile(quiz::testFilePath(m_folder.path(), 0), OneQuestionTest);
        m_desk->useFolder(m_folder.path());
        m_boxes.clear();
    }

    void cleanupTestCase() {
        // For a look at the windows: BROVINTA_GRAB_DIR=/tmp/shots ./banks_tab_test
        if (const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR"); !dir.isEmpty()) {
            for (TForm* w : {static_cast<TForm*>(GenerateTest), static_cast<TForm*>(QuestionBanks)}) {
                w->show();
                w->grab().save(QStringLiteral("%1/%2.png").arg(dir, w->objectName()));
            }
            QuestionBanks->showPage(true);
            QuestionBanks->grab().save(dir + "/QuestionBanks-import.png");
        }
        m_desk.reset();
        teacher::setProgramFolder(QString());
    }

    void wrongPasswordOpensNothingAndTheLinkStillOpensAuthoring() {
        viaPassword(Tool::Generate, QStringLiteral("wrong"));
        // A wrong password shows the message box and does not run the lambda, so the generator
        // stays hidden.
        QCOMPARE(boxTexts(), QStringLiteral("Неверный пароль!"));
        QVERIFY(!GenerateTest->isVisible());
        // The tool asked for last time is forgotten: the link's password opens the authoring window.
        m_desk->tab->AddQuestions_forMainClick();
        QVERIFY(testsupport::enterTeacherPassword(Authentication, QStringLiteral(BROVINTA_DEFAULT_PASSWORD)));
        QVERIFY(AddQuestion->isVisible());
        QVERIFY(!GenerateTest->isVisible() && !QuestionBanks->isVisible());
        AddQuestion->hide();
    }

    void generatedTestIsListedLoadsAndGoesOutAsGiftAndXml() {
        viaPassword(Tool::Generate, QStringLiteral(BROVINTA_DEFAULT_PASSWORD));
        QVERIFY(GenerateTest->isVisible());
        for (int i = 0; i < GenerateTest->KindChecks.size(); ++i)
            GenerateTest->KindChecks[i]->setChecked(i == 1 || i == 3);
        GenerateTest->QuestionCount->setValue(6);
        GenerateTest->VariableCount->setValue(3);
        // A fixed seed makes the generated questions repeat from run to run.
        GenerateTest->Seed->setValue(42);
        GenerateTest->TestTitle->setText(QStringLiteral("Сгенерированный"));
        QTemporaryDir exports;
        GenerateTest->AlsoExport->setChecked(true);
        GenerateTest->ExportFolder->setText(exports.path());
        // The spy is made before the click so a quick finish is not missed.
        QSignalSpy done(GenerateTest, &TGenerateTest::generationFinished);
        QTest::mouseClick(GenerateTest->GenerateButton, Qt::LeftButton);
        QVERIFY(done.wait(60000));
        // One box only, starting with the title and Test_1.tr, the first free number once
        // Test_0.tr exists.
        QVERIFY2(m_boxes.size() == 1 && m_boxes.first().text.startsWith(QStringLiteral(
                                            "Тест «Сгенерированный» записан в файл Test_1.tr")),
                 qPrintable(boxTexts()));
        QCOMPARE(testFiles(), (QStringList{"Test_0.tr", "Test_1.tr"}));
        QCOMPARE(m_desk->listedTests(), (QStringList{"Исходный", "Сгенерированный"}));
        // The list item's data is the file number, here 1 for Test_1.tr.
        QCOMPARE(m_box->itemData(1).toInt(), 1);

        const quiz::TestFile written = quiz::readTest(quiz::testFilePath(m_folder.path(), 1));
        QCOMPARE(written.questions.size(), 6);
        const QString gift = QDir(exports.path()).filePath("Test_1.gift");
        const QString xml = QDir(exports.path()).filePath("Test_1.xml");
        // Reading the GIFT and Moodle XML exports back must give the same flattened questions as
        // the .tr file written.
        QCOMPARE(flat(quiz::importGift(quiz::readQuestionFile(gift)).questions), flat(written.questions));
        QCOMPARE(flat(quiz::importMoodleXml(quiz::readQuestionFile(xml)).questions), flat(written.questions));

        // setCurrentIndex does not run the close-up handler, so it is called directly, as it runs
        // when the popup closes.
        m_box->setCurrentIndex(1);
        m_desk->tab->TestBoxCloseUp();
        QTRY_VERIFY(!m_desk->session.testLoading());
        QCOMPARE(m_desk->window.windowTitle(), QStringLiteral("Сгенерированный"));
        QVERIFY(m_next->isEnabled());
        QVERIFY(m_question->text().startsWith(QStringLiteral("Сколько")) ||
                m_question->text().startsWith(QStringLiteral("Какая")));
        GenerateTest->hide();
    }

    // A count the generator does not take is said, not changed quietly into one it does.
    void variableCountOutOfRangeIsSaid() {
        viaPassword(Tool::Generate, QStringLiteral(BROVINTA_DEFAULT_PASSWORD));
        // 6 lies above the 3-to-5 range the message names, and the spin box keeps it rather than
        // clamping it.
        GenerateTest->VariableCount->setValue(6);
        QCOMPARE(GenerateTest->VariableCount->value(), 6);
        GenerateTest->AlsoExport->setChecked(false);
        QSignalSpy done(GenerateTest, &TGenerateTest::generationFinished);
        QTest::mouseClick(GenerateTest->GenerateButton, Qt::LeftButton);
        QVERIFY(done.wait(60000));
        QCOMPARE(boxTexts(), QStringLiteral("Число переменных должно быть от 3 до 5."));
        // After the refusal no Test_1.tr exists.
        QCOMPARE(testFiles(), QStringList{"Test_0.tr"});
        GenerateTest->hide();
    }

    // The questions are made off the window's thread: the window keeps ticking meanwhile, and
    // closing it stops the work without a file or a message.
    void generationKeepsTheWindowResponsiveAndStopsOnClose() {
        viaPassword(Tool::Generate, QStringLiteral(BROVINTA_DEFAULT_PASSWORD));
        // All kinds are checked at the largest variable count, for the longest run here.
        for (QCheckBox* box : GenerateTest->KindChecks)
            box->setChecked(true);
        GenerateTest->QuestionCount->setValue(300);
        GenerateTest->VariableCount->setValue(5);
        GenerateTest->AlsoExport->setChecked(false);
        QSignalSpy done(GenerateTest, &TGenerateTest::generationFinished);
        TickGapMeter meter;
        QTest::mouseClick(GenerateTest->GenerateButton, Qt::LeftButton);
        // True right after mouseClick returns, so the click handler has returned before the work
        // is done.
        QVERIFY(GenerateTest->generating());
        QVERIFY(!GenerateTest->GenerateButton->isEnabled());
        QVERIFY(done.wait(60000));
        const qint64 longest = meter.longestGapMs(), took = meter.elapsedMs();
        qInfo("generation took %lld ms, longest gap %lld ms", took, longest);
        // Made on the window's thread, 300 questions take a tenth of a second: too short for a bound
        // that holds on a loaded machine, so `generating()` above is what tells that fault; the
        // bound catches a window held for longer.
        QVERIFY2(longest < TickGapMeter::boundMs(took, 500),
                 qPrintable(QStringLiteral("longest gap %1 ms").arg(longest)));
        // The first run finished normally, so its test exists with all 300 questions.
        QCOMPARE(testFiles(), (QStringList{"Test_0.tr", "Test_1.tr"}));
        QCOMPARE(quiz::readTest(quiz::testFilePath(m_folder.path(), 1)).questions.size(), 300);

        m_boxes.clear();
        // MaxQuestions questions make this run long enough to be still working when the window is
        // hidden.
        GenerateTest->QuestionCount->setValue(quiz::MaxQuestions);
        GenerateTest->TestTitle->setText(QStringLiteral("Ещё один")); // a used title would be asked about
        QTest::mouseClick(GenerateTest->GenerateButton, Qt::LeftButton);
        QVERIFY(GenerateTest->generating());
        // Hiding the generator while it works stops the run.
        GenerateTest->hide();
        QVERIFY(done.wait(60000));
        QVERIFY(!GenerateTest->generating());
        QVERIFY(GenerateTest->GenerateButton->isEnabled());
        // After the stop there is no Test_2.tr and no message box.
        QCOMPARE(testFiles(), (QStringList{"Test_0.tr", "Test_1.tr"}));
        QCOMPARE(boxTexts(), QString());
    }

    void importListsTheTestAndTheSkippedQuestions() {
        const QString source = QDir(m_outside.path()).filePath("bank.gift");
        // The category line gives the test its title, "Из Moodle". The first question has three
        // variants with one right; the true/false question is skipped.
        writeFile(source, QStringLiteral("$CATEGORY: $course$/top/Из Moodle\n\n"
                                         "::Хороший:: Сколько? {~1 ~2 =3}\n\n"
                                         "::TF:: Верно? {T}\n")
                              .toUtf8());
        viaPassword(Tool::Import, QStringLiteral(BROVINTA_DEFAULT_PASSWORD));
        QVERIFY(QuestionBanks->isVisible());
        QCOMPARE(QuestionBanks->ExchangeTabs->currentIndex(), 1);
        QuestionBanks->ImportFile->setText(source);
        QCOMPARE(QuestionBanks->ImportFormat->currentText(), QStringLiteral("GIFT"));
        // With the title field empty, the title comes from the file: the category here, or "bank"
        // from the file name when there is none.
        QuestionBanks->ImportTitle->clear();
        QTest::mouseClick(QuestionBanks->ImportButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!QuestionBanks->working(), 15000);
        QCOMPARE(boxTexts(), QStringLiteral("Создан тест «Из Moodle» (Test_1.tr): вопросов 1, пропущено 1."));
        QCOMPARE(QuestionBanks->ImportReport->toPlainText(),
                 QStringLiteral("Создан тест «Из Moodle» (Test_1.tr): вопросов 1, пропущено 1.\n"
                                "№ 2 «TF»: вопрос не с выбором ответа (верно/неверно)"));
        QCOMPARE(m_desk->listedTests(), (QStringList{"Исходный", "Из Moodle"}));
        // "=3" marks the third variant as right, so the flattened question ends in 3.
        QCOMPARE(flat(quiz::readTest(quiz::testFilePath(m_folder.path(), 1)).questions),
                 QStringLiteral("Сколько?|1|2|3|3"));
        QuestionBanks->hide();
    }

    // Another copy numbering a new test holds the folder's lock: the window keeps answering, the
    // buttons wait under a busy cursor, and the test arrives once the lock is free.
    void importWaitsForAnotherCopysLock() {
        const QString source = QDir(m_outside.path()).filePath("bank.gift");
        writeFile(source, QStringLiteral("::Хороший:: Сколько? {~1 ~2 =3}\n").toUtf8());
        viaPassword(Tool::Import, QStringLiteral(BROVINTA_DEFAULT_PASSWORD));
        QuestionBanks->ImportFile->setText(source);
        QuestionBanks->ImportTitle->clear();
        LockHolder other;
        // Another holder takes Test_new.lock before the click, so the import must wait for it to
        // be released.
        QVERIFY(other.start(QDir(m_folder.path()).filePath("Test_new.lock"), 2500));
        TickGapMeter meter;
        QTest::mouseClick(QuestionBanks->ImportButton, Qt::LeftButton);
        // Right after the click the import is under way with both buttons off and the busy cursor
        // shown, while the lock is still held.
        QVERIFY(QuestionBanks->working());
        QVERIFY(!QuestionBanks->ImportButton->isEnabled());
        QVERIFY(!QuestionBanks->ExportButton->isEnabled());
        QCOMPARE(QuestionBanks->cursor().shape(), Qt::BusyCursor);
        QTRY_VERIFY_WITH_TIMEOUT(!QuestionBanks->working(), 15000);
        const qint64 gap = meter.longestGapMs();
        QCOMPARE(boxTexts(), QStringLiteral("Создан тест «bank» (Test_1.tr): вопросов 1, пропущено 0."));
        QCOMPARE(m_desk->listedTests(), (QStringList{"Исходный", "bank"}));
        // After the import the buttons and the arrow cursor are back.
        QVERIFY(QuestionBanks->ImportButton->isEnabled());
        QCOMPARE(QuestionBanks->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(other.finish());
        // Waiting on the window's thread would stop the ticks for as long as the lock is held.
        QVERIFY2(gap < 1000, qPrintable(QString::number(gap)));
        QuestionBanks->hide();
    }

    // Real banks have four or more variants: taken, shortened and listed in the report only when
    // the teacher asks for it.
    void importTakesLongerQuestionsWhenAsked_data() {
        // keepThree sets the KeepThree check box; report and questions are what each setting must
        // give.
        QTest::addColumn<bool>("keepThree");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("questions");
        QTest::newRow("unchecked, as before")
            << false
            << QStringLiteral("Создан тест «bank» (Test_1.tr): вопросов 1, пропущено 1.\n"
                              "№ 2 «Четыре»: вариантов ответа 4, а нужно ровно три")
            << QStringLiteral("Три|a|b|c|1");
        // When checked, "{~w ~x ~y =z}" keeps the right z and the first two wrong answers, w and
        // x; y is dropped, so z becomes the third variant and the right number is 3.
        QTest::newRow("checked")
            << true
            << QStringLiteral(
                   "Создан тест «bank» (Test_1.tr): вопросов 2, пропущено 0. Замечаний: 1, они в отчёте.\n"
                   "№ 2 «Четыре»: сокращён до трёх вариантов: правильный и два первых неправильных из 4")
            << QStringLiteral("Три|a|b|c|1\nЧетыре|w|x|z|3");
    }

    void importTakesLongerQuestionsWhenAsked() {
        QFETCH(bool, keepThree);
        QFETCH(QString, report);
        QFETCH(QString, questions);
        const QString source = QDir(m_outside.path()).filePath("bank.gift");
        writeFile(source,
                  QStringLiteral("::Три:: Три {=a ~b ~c}\n\n::Четыре:: Четыре {~w ~x ~y =z}\n").toUtf8());
        viaPassword(Tool::Import, QStringLiteral(BROVINTA_DEFAULT_PASSWORD));
        QCOMPARE(QuestionBanks->KeepThree->text(),
                 QStringLiteral(
                     "Брать вопросы с четырьмя и более вариантами: правильный и два первых неправильных"));
        QuestionBanks->KeepThree->setChecked(keepThree);
        QuestionBanks->ImportFile->setText(source);
        QuestionBanks->ImportTitle->clear();
        QTest::mouseClick(QuestionBanks->ImportButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!QuestionBanks->working(), 15000);
        QCOMPARE(QuestionBanks->ImportReport->toPlainText(), report);
        QCOMPARE(flat(quiz::readTest(quiz::testFilePath(m_folder.path(), 1)).questions), questions);
        // Unchecked again so later slots start from the default.
        QuestionBanks->KeepThree->setChecked(false);
        QuestionBanks->hide();
    }

    // A new test named like one of the list: the teacher takes the changed title, keeps the
    // title, or creates nothing.
    void usedTitleIsAskedAbout_data() {
        QTest::addColumn<bool>("generate");
        // The answer is stored as an int for the data column and cast back to MsgButton in the
        // slot.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("list");
        // Yes takes "Исходный (2)", No keeps the used title so two entries read "Исходный", and
        // Cancel creates no test.
        QTest::newRow("import, changed title")
            << false << int(platform::MbYes) << QStringList{"Исходный", "Исходный (2)"};
        QTest::newRow("import, same title")
            << false << int(platform::MbNo) << QStringList{"Исходный", "Исходный"};
        QTest::newRow("import, cancelled") << false << int(platform::MbCancel) << QStringList{"Исходный"};
        QTest::newRow("generation, changed title")
            << true << int(platform::MbYes) << QStringList{"Исходный", "Исходный (2)"};
        QTest::newRow("generation, cancelled") << true << int(platform::MbCancel) << QStringList{"Исходный"};
    }

    void usedTitleIsAskedAbout() {
        QFETCH(bool, generate);
        QFETCH(int, answer);
        QFETCH(QStringList, list);
        m_log.questionAnswer = platform::MsgButton(answer);
        // The guard puts Cancel back when the slot ends, even when a check fails.
        const auto restore = qScopeGuard([this] { m_log.questionAnswer = platform::MbCancel; });
        if (generate) {
            viaPassword(Tool::Generate, QStringLiteral(BROVINTA_DEFAULT_PASSWORD));
            GenerateTest->QuestionCount->setValue(2);
            GenerateTest->AlsoExport->setChecked(false);
            GenerateTest->TestTitle->setText(QStringLiteral("Исходный"));
            QSignalSpy done(GenerateTest, &TGenerateTest::generationFinished);
            QTest::mouseClick(GenerateTest->GenerateButton, Qt::LeftButton);
            if (answer != platform::MbCancel)
                QVERIFY(done.wait(60000));
            GenerateTest->hide();
        } else {
            const QString source = QDir(m_outside.path()).filePath("bank.gift");
            writeFile(source, QStringLiteral("::Q:: Сколько? {~1 ~2 =3}\n").toUtf8());
            viaPassword(Tool::Import, QStringLiteral(BROVINTA_DEFAULT_PASSWORD));
            QuestionBanks->ImportFile->setText(source);
            QuestionBanks->ImportTitle->setText(QStringLiteral("Исходный"));
            QTest::mouseClick(QuestionBanks->ImportButton, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!QuestionBanks->working(), 15000);
            QuestionBanks->hide();
        }
        // The first box is the question about the used title, for import and generation alike.
        QVERIFY2(m_boxes.first().text.startsWith(QStringLiteral("Тест с названием «Исходный» уже есть")),
                 qPrintable(boxTexts()));
        QVERIFY(m_boxes.first().text.contains(QStringLiteral("Назвать новый тест «Исходный (2)»?")));
        QCOMPARE(m_desk->listedTests(), list);
        // Every listed test has a file, so Cancel leaves only Test_0.tr.
        QCOMPARE(testFiles().size(), list.size());
    }

    // The suggested export file lies in a folder that is there: the one last used while it
    // exists, else the documents folder, else home (a fresh account often has no documents).
    void exportIsSuggestedInAFolderThatExists_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("documents");
        QTest::addColumn<QString>("expected"); // "current", "documents" or "home"
        QTest::newRow("last used folder") << "existing/out.xml" << true << "current";
        QTest::newRow("last used folder gone") << "gone/out.xml" << true << "documents";
        QTest::newRow("nothing typed") << "" << true << "documents";
        QTest::newRow("no documents folder") << "" << false << "home";
        QTest::newRow("neither") << "gone/out.xml" << false << "home";
    }

    void exportIsSuggestedInAFolderThatExists() {
        QFETCH(QString, current);
        QFETCH(bool, documents);
        QFETCH(QString, expected);
        QTemporaryDir root;
        const QDir dir(root.path());
        QVERIFY(dir.mkpath("existing") && dir.mkpath("home"));
        if (documents)
            QVERIFY(dir.mkpath("documents"));
        // An empty current means nothing typed; otherwise the typed path lies inside root, for
        // example root/gone/out.xml, whose folder was never made.
        const QString typed = current.isEmpty() ? QString() : dir.filePath(current);
        // Takes the typed file, the documents folder and the home folder, in that order.
        const QString folder = banks::exportFolderFor(typed, dir.filePath("documents"), dir.filePath("home"));
        // "current" expects the typed file's own folder; the other two expect root/documents or
        // root/home.
        QCOMPARE(folder, expected == u"current" ? QFileInfo(typed).absolutePath() : dir.filePath(expected));
        QVERIFY(QFileInfo(folder).isDir());
    }

    // A bank of a hundred thousand questions and more, nearly all of a kind we skip: the report
    // lists the first thousand skips and counts the rest, and filling it does not stop the window
    // (the whole list took seconds on the window's thread).
    void bigBankReportKeepsWindowAnswering_data() {
        QTest::addColumn<bool>("oneGood");
        QTest::addColumn<int>("skipped");
        // As many as the bank that froze the window for seconds.
        QTest::newRow("all skipped") << false << 340000;
        QTest::newRow("one good among them") << true << 20000;
    }

    void bigBankReportKeepsWindowAnswering() {
        QFETCH(bool, oneGood);
        QFETCH(int, skipped);
        QByteArray bank;
        // About 24 bytes per skipped block are reserved up front, so the 340000-block bank does
        // not grow its buffer again and again.
        bank.reserve(skipped * 24);
        for (int i = 0; i < skipped; ++i)
            bank += "::TF" + QByteArray::number(i) + ":: Да? {T}\n\n";
        if (oneGood)
            bank += "::Good:: Сколько? {~1 ~2 =3}\n";
        const QString source = QDir(m_outside.path()).filePath("big.gift");
        writeFile(source, bank);
        viaPassword(Tool::Import, QStringLiteral(BROVINTA_DEFAULT_PASSWORD));
        QuestionBanks->ImportFile->setText(source);
        QuestionBanks->ImportTitle->clear();
        TickGapMeter meter;
        QTest::mouseClick(QuestionBanks->ImportButton, Qt::LeftButton);
        // The import may take up to three minutes before the report is read.
        QTRY_VERIFY_WITH_TIMEOUT(!QuestionBanks->working(), 180000);
        // Lets pending events run before the longest gap is read.
        QTest::qWait(50);
        const qint64 gap = meter.longestGapMs();
        qInfo("longest gap between 10 ms ticks while a bank of %d skipped questions was imported: %lld ms",
              skipped, gap);
        QVERIFY2(gap < 1000, qPrintable(QString::number(gap)));
        const QStringList report = QuestionBanks->ImportReport->toPlainText().split(u'\n');
        // A summary line, then 1000 listed skips, then one line counting the rest: 1002 lines.
        // With 340000 skipped, the last line counts 339000.
        QCOMPARE(report.size(), 1 + 1000 + 1);
        QVERIFY2(report[1].startsWith(QStringLiteral("№ 1 «TF0»: ")), qPrintable(report[1]));
        QVERIFY2(report[1000].startsWith(QStringLiteral("№ 1000 «TF999»: ")), qPrintable(report[1000]));
        QCOMPARE(report.last(), QStringLiteral("…и ещё пропущено вопросов: %1.").arg(skipped - 1000));
        // Only the row with the good question creates Test_1.tr.
        QCOMPARE(testFiles().size(), oneGood ? 2 : 1);
        m_boxes.clear();
        QuestionBanks->hide();
    }

    void unreadableImportCreatesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("broken xml") << "bank.xml" << QByteArray("<quiz><question>")
                                    << "Файл не является документом Moodle XML";
        QTest::newRow("only other kinds") << "bank.gift" << QByteArray("::TF:: Верно? {T}\n")
                                          << "В файле нет вопросов с тремя вариантами и одним правильным";
        QTest::newRow("missing file") << "" << QByteArray() << "Не удалось прочитать файл";
    }

    void unreadableImportCreatesNothing() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // The missing-file row uses missing.txt, which is never written.
        const QString source =
            QDir(m_outside.path()).filePath(name.isEmpty() ? QStringLiteral("missing.txt") : name);
        if (!name.isEmpty())
            writeFile(source, bytes);
        viaPassword(Tool::Import, QStringLiteral(BROVINTA_DEFAULT_PASSWORD));
        QuestionBanks->ImportFile->setText(source);
        QTest::mouseClick(QuestionBanks->ImportButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!QuestionBanks->working(), 15000);
        // A file that cannot be read gives exactly one box, and neither a file nor a list entry.
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes.first().text.contains(message), qPrintable(boxTexts()));
        QCOMPARE(testFiles(), QStringList{"Test_0.tr"});
        QCOMPARE(m_desk->listedTests(), QStringList{"Исходный"});
        QuestionBanks->hide();
    }

    void exportWritesTheChosenFormat() {
        viaPassword(Tool::Export, QStringLiteral(BROVINTA_DEFAULT_PASSWORD));
        // The export page opens as tab 0, with the one test of the folder to choose from.
        QCOMPARE(QuestionBanks->ExchangeTabs->currentIndex(), 0);
        QCOMPARE(QuestionBanks->ExportTest->count(), 1);
        QuestionBanks->ExportFormat->setCurrentIndex(QuestionBanks->ExportFormat->findText("Aiken"));
        const QString target = QDir(m_outside.path()).filePath("out.txt");
        QuestionBanks->ExportFile->setText(target);
        QTest::mouseClick(QuestionBanks->ExportButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!QuestionBanks->working(), 15000);
        QCOMPARE(boxTexts(),
                 QStringLiteral("Вопросов записано: 1, файл %1.").arg(QDir::toNativeSeparators(target)));
        // Reading the Aiken file back gives the single question with right variant 2.
        QCOMPARE(flat(quiz::importAiken(quiz::readQuestionFile(target)).questions),
                 QStringLiteral("Вопрос|а|б|в|2"));
        QuestionBanks->hide();
    }

    void testArgument_data() {
        QTest::addColumn<QString>("name");     // in the outside folder, or "list" for Test_0.tr
        QTest::addColumn<QByteArray>("bytes"); // written unless null
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("question"); // the question shown, or empty
        QTest::addColumn<QString>("error");    // the error report, or empty
        QTest::newRow("valid test from elsewhere")
            << "Зачёт.tr"
            << ansi::fromUnicode(
                   QStringLiteral("Зачёт\r\n__________\r\nЧужой вопрос\r\n1\r\n2\r\n3\r\n1\r\n"))
            << QStringList{"Исходный", "Зачёт"} << "Чужой вопрос"
            << "";
        QTest::newRow("a test of the list keeps its entry")
            << "list" << QByteArray() << QStringList{"Исходный"} << "Вопрос"
            << "";
        QTest::newRow("right variant not a number")
            << "bad.TR" << QByteArray("Bad\r\n__________\r\nq\r\n1\r\n2\r\n3\r\nx\r\n")
            << QStringList{"Исходный", "Bad"} << ""
            << "''x'' is not a valid integer value.";
        QTest::newRow("block cut short") << "short.tr" << QByteArray("Short\r\n__________\r\nq\r\n1\r\n")
                                         << QStringList{"Исходный", "Short"} << ""
                                         << "List index out of bounds (4)";
        QTest::newRow("missing file") << "gone.tr" << QByteArray() << QStringList{"Исходный", "gone.tr"} << ""
                                      << "Cannot open file \"%1\". The specified file was not found.";
    }

    void testArgument() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, list);
        QFETCH(QString, question);
        QFETCH(QString, error);
        // "list" opens Test_0.tr of the program folder, whose entry must not be added a second
        // time.
        const QString path =
            name == u"list" ? quiz::testFilePath(m_folder.path(), 0) : QDir(m_outside.path()).filePath(name);
        if (!bytes.isNull())
            writeFile(path, bytes);
        // True for a .tr path even when loading it then fails; the failure shows as a message box.
        QVERIFY(m_desk->tab->openTestArgument(path));
        QTRY_VERIFY(!m_desk->session.testLoading());
        QCOMPARE(m_desk->listedTests(), list);
        // The opened test is selected, and it is the last entry of the list.
        QCOMPARE(m_box->currentIndex(), list.size() - 1);
        // arg(path) fills %1 with the opened path in the missing-file row.
        QCOMPARE(boxTexts(), error.arg(path));
        QCOMPARE(m_question->text(), question);
        // The next button is enabled only when a question is shown.
        QCOMPARE(m_next->isEnabled(), !question.isEmpty());
    }

    void otherArgumentsAreNotTests() {
        const QString fifo = QDir(m_outside.path()).filePath("pipe.tr");
        const FifoGuard pipe(fifo);
        QVERIFY(pipe.made());
        for (const QString& arg : {QStringLiteral("map.kaw"), QStringLiteral("notes.txt")}) {
            // Arguments that are not .tr files return false and leave the list unchanged.
            QVERIFY(!m_desk->tab->openTestArgument(arg));
            QCOMPARE(m_desk->listedTests(), QStringList{"Исходный"});
        }
        // The calculator takes the map file and leaves a test alone.
        QCOMPARE(karnaugh::MapFileFromArguments({"brovinta", "map.kaw"}), QStringLiteral("map.kaw"));
        QCOMPARE(karnaugh::MapFileFromArguments({"brovinta", "Test_0.tr"}), QString());
        // A FIFO named .tr is refused at once instead of holding the start up.
        QVERIFY(m_desk->tab->openTestArgument(fifo));
        QTRY_VERIFY(!m_desk->session.testLoading());
        QCOMPARE(boxTexts(), QStringLiteral("Cannot open file \"%1\". Not a regular file.").arg(fifo));
        QCOMPARE(m_desk->listedTests(), QStringList{"Исходный"});
        QCOMPARE(pipe.released(), 0);
    }
};

LOCK_HOLDER_TEST_MAIN(BanksTabTest, QApplication)
#include "tst_banks_tab.moc"
