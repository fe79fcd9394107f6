/*
 * Runs the teacher's dialog with two tabs: export of a listed test to Moodle XML, GIFT or Aiken,
 * and import of such a file as a new test. Each button handler copies what it needs out of the
 * widgets. startWork then runs the file work through m_work off the window's thread, and workEnded
 * applies the resulting Outcome to the window. m_working keeps a second run from starting while
 * one is under way. An import whose title is already used returns without writing. workEnded then
 * asks the teacher and calls ImportButtonClick again, with m_keepUsedTitle set when the used title
 * is kept. banks::exportFolderFor picks the folder offered for export files.
 */
#include "QuestionBanks.h"

#include "Announce.h"
#include "ConnectHandler.h"
#include "Look.h"
#include "MessageBox.h"
#include "PlatformErrors.h"
#include "QuestionExchange.h"
#include "Settings.h"
#include "TeacherGuard.h"
#include "TestFile.h"
#include "TestingSession.h"
#include "TextFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>

#include <algorithm>
#include <utility>

TQuestionBanks* QuestionBanks = nullptr;

namespace {

// Skipped questions listed one by one in the import report; the rest are counted.
constexpr qsizetype ReportSkipsShown = 1000;

// Each item carries its ExchangeFormat as int data, which formatOf reads back. Moodle XML comes
// first, so it is the default choice.
QComboBox* formatBox(QWidget* parent, const char* name, int x, int y) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItem(QStringLiteral("Moodle XML"), int(quiz::ExchangeFormat::MoodleXml));
    box->addItem(QStringLiteral("GIFT"), int(quiz::ExchangeFormat::Gift));
    box->addItem(QStringLiteral("Aiken"), int(quiz::ExchangeFormat::Aiken));
    box->setGeometry(x, y, 160, 22);
    return box;
}

// Returns the path field and hands back its "…" button through choose. The button sits on the same
// row, one pixel higher and two taller.
QLineEdit* fileBox(QWidget* parent, const char* name, QPushButton*& choose, const char* chooseName, int y) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(110, y, 306, 21);
    choose = new QPushButton(QStringLiteral("…"), parent);
    choose->setObjectName(QString::fromLatin1(chooseName));
    choose->setGeometry(420, y - 1, 28, 23);
    return edit;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, int y) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(110, y, 140, 25);
    return b;
}

// Valid only for boxes built by formatBox, whose item data is an ExchangeFormat value.
quiz::ExchangeFormat formatOf(const QComboBox* box) {
    return quiz::ExchangeFormat(box->currentData().toInt());
}

void information(const QString& text, QWidget* parent) {
    platform::showMessage({QStringLiteral("Brovinta"), text, platform::MsgIcon::Information, platform::MbOk},
                          parent);
}

} // namespace

// The export page is built first and the import page second, which gives the tab indexes 0 and 1
// that showPage relies on.
TQuestionBanks::TQuestionBanks(quiz::TestingSession& session, QWidget* parent)
    : TForm(QStringLiteral("QuestionBanks"), QStringLiteral("Импорт и экспорт вопросов"), parent),
      m_session(session), m_testFolder(teacher::programFolder()) {
    setClientSize(600, 300);
    setBorder(Border::Dialog);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
    client()->setFont(look::tahoma(11));
    ExchangeTabs = new QTabWidget(client());
    ExchangeTabs->setObjectName(QStringLiteral("ExchangeTabs"));
    ExchangeTabs->setAccessibleName(QStringLiteral("Импорт и экспорт"));
    ExchangeTabs->setGeometry(8, 8, 584, 284);
    buildExportPage();
    buildImportPage();
    connectHandlers();
}

void TQuestionBanks::buildExportPage() {
    // Created without a parent; addTab makes the tab widget its owner.
    auto* out = new QWidget;
    out->setObjectName(QStringLiteral("ExportPage"));
    ExchangeTabs->addTab(out, QStringLiteral("Экспорт теста"));
    QLabel* exportTestLabel =
        look::placedLabel(out, "ExportTestLabel", QStringLiteral("Тест:"), 8, 12, look::tahoma(11));
    ExportTest = new QComboBox(out);
    ExportTest->setObjectName(QStringLiteral("ExportTest"));
    ExportTest->setAccessibleName(QStringLiteral("Тест"));
    exportTestLabel->setBuddy(ExportTest);
    ExportTest->setGeometry(110, 8, 338, 22);
    QLabel* exportFormatLabel =
        look::placedLabel(out, "ExportFormatLabel", QStringLiteral("Формат:"), 8, 42, look::tahoma(11));
    ExportFormat = formatBox(out, "ExportFormat", 110, 38);
    ExportFormat->setAccessibleName(QStringLiteral("Формат"));
    exportFormatLabel->setBuddy(ExportFormat);
    QLabel* exportFileLabel =
        look::placedLabel(out, "ExportFileLabel", QStringLiteral("Файл:"), 8, 72, look::tahoma(11));
    ExportFile = fileBox(out, "ExportFile", ChooseExportFile, "ChooseExportFile", 68);
    ExportFile->setAccessibleName(QStringLiteral("Файл"));
    exportFileLabel->setBuddy(ExportFile);
    ExportButton = button(out, "ExportButton", QStringLiteral("Экспортировать"), 100);
}

void TQuestionBanks::buildImportPage() {
    auto* in = new QWidget;
    in->setObjectName(QStringLiteral("ImportPage"));
    ExchangeTabs->addTab(in, QStringLiteral("Импорт вопросов"));
    QLabel* importFileLabel =
        look::placedLabel(in, "ImportFileLabel", QStringLiteral("Файл:"), 8, 12, look::tahoma(11));
    ImportFile = fileBox(in, "ImportFile", ChooseImportFile, "ChooseImportFile", 8);
    ImportFile->setAccessibleName(QStringLiteral("Файл"));
    importFileLabel->setBuddy(ImportFile);
    QLabel* importFormatLabel =
        look::placedLabel(in, "ImportFormatLabel", QStringLiteral("Формат:"), 8, 42, look::tahoma(11));
    ImportFormat = formatBox(in, "ImportFormat", 110, 38);
    ImportFormat->setAccessibleName(QStringLiteral("Формат"));
    importFormatLabel->setBuddy(ImportFormat);
    QLabel* importTitleLabel =
        look::placedLabel(in, "ImportTitleLabel", QStringLiteral("Название теста:"), 8, 72, look::tahoma(11));
    ImportTitle = new QLineEdit(in);
    ImportTitle->setObjectName(QStringLiteral("ImportTitle"));
    ImportTitle->setAccessibleName(QStringLiteral("Название теста"));
    importTitleLabel->setBuddy(ImportTitle);
    ImportTitle->setGeometry(110, 68, 338, 21);
    ImportTitle->setPlaceholderText(QStringLiteral("как в файле"));
    // Only stored into ImportOptions.keepThree; what it changes is decided by importQuestions.
    KeepThree = new QCheckBox(
        QStringLiteral("Брать вопросы с четырьмя и более вариантами: правильный и два первых неправильных"),
        in);
    KeepThree->setObjectName(QStringLiteral("KeepThree"));
    KeepThree->setGeometry(8, 94, 568, 20);
    ImportButton = button(in, "ImportButton", QStringLiteral("Импортировать"), 118);
    ImportReport = new QPlainTextEdit(in);
    ImportReport->setObjectName(QStringLiteral("ImportReport"));
    ImportReport->setAccessibleName(QStringLiteral("Отчёт об импорте"));
    ImportReport->setReadOnly(true);
    ImportReport->setGeometry(8, 148, 560, 100);
}

void TQuestionBanks::connectHandlers() {
    platform::connectHandler(ExportButton, &QPushButton::clicked, this, &TQuestionBanks::ExportButtonClick);
    platform::connectHandler(ImportButton, &QPushButton::clicked, this, &TQuestionBanks::ImportButtonClick);
    platform::connectHandler(ChooseExportFile, &QPushButton::clicked, this,
                             &TQuestionBanks::ChooseExportFileClick);
    platform::connectHandler(ChooseImportFile, &QPushButton::clicked, this,
                             &TQuestionBanks::ChooseImportFileClick);
    // Either change replaces the suggested file name; see suggestExportFile.
    platform::connectHandler(ExportTest, &QComboBox::currentIndexChanged, this,
                             [this] { suggestExportFile(); });
    platform::connectHandler(ExportFormat, &QComboBox::currentIndexChanged, this,
                             [this] { suggestExportFile(); });
    // The extension names the format; the box still lets the teacher say otherwise.
    platform::connectHandler(ImportFile, &QLineEdit::textChanged, this, [this](const QString& path) {
        // Runs on every edit of the path, so a format picked by hand is overwritten if the path is
        // edited afterwards.
        ImportFormat->setCurrentIndex(ImportFormat->findData(int(quiz::exchangeFormatOf(path.trimmed()))));
    });
    // Tests added, retitled, moved or deleted elsewhere show in the export list at once.
    connect(&m_session, &quiz::TestingSession::testsListed, this, [this] {
        // A hidden window is relisted by FormShow when it opens, so it need not follow every
        // change.
        if (isVisible())
            listTests();
    });
}

void TQuestionBanks::showPage(bool import) {
    showOrRaise();
    ExchangeTabs->setCurrentIndex(import ? 1 : 0);
}

void TQuestionBanks::FormShow() {
    listTests();
}

void TQuestionBanks::listTests() {
    // The selection is remembered by test number, not by position. For example, if Test_5 was
    // chosen and an earlier test is deleted, Test_5 stays chosen although its row moved. When the
    // number is gone, findData gives -1 and qMax falls back to the first item.
    const int wanted = ExportTest->currentData().isValid() ? ExportTest->currentData().toInt() : -1;
    ExportTest->clear();
    for (const quiz::TestEntry& e : m_session.tests())
        ExportTest->addItem(QStringLiteral("%1 (Test_%2.tr)").arg(e.title).arg(e.number), e.number);
    ExportTest->setCurrentIndex(qMax(0, ExportTest->findData(wanted)));
    suggestExportFile();
}

namespace banks {

// The order is: the folder of the current file if that folder exists, whether or not the file
// itself does; else documents if it exists; else home. For example, "/x/Test_3.gift" with /x
// present gives "/x". An empty current, as GenerateTest passes, skips the first step.
QString exportFolderFor(const QString& current, const QString& documents, const QString& home) {
    if (!current.isEmpty() && QFileInfo(QFileInfo(current).absolutePath()).isDir())
        return QFileInfo(current).absolutePath();
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return home;
}

QString exportFolderFor(const QString& current) {
    return exportFolderFor(current, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                           QDir::homePath());
}

} // namespace banks

// Test_<n> with the format's extension, in the folder last used (the documents folder at first).
void TQuestionBanks::suggestExportFile() {
    // The folder is taken from the field, so a folder the teacher chose survives changes of test
    // and format, while the file name is always replaced.
    if (!ExportTest->currentData().isValid())
        return;
    const QString folder = banks::exportFolderFor(ExportFile->text().trimmed());
    ExportFile->setText(QDir(folder).filePath(QStringLiteral("Test_%1.%2")
                                                  .arg(ExportTest->currentData().toInt())
                                                  .arg(quiz::exchangeExtension(formatOf(ExportFormat)))));
}

void TQuestionBanks::ChooseExportFileClick() {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт теста"), ExportFile->text());
    // An empty path means the dialog was cancelled, so the field keeps its text.
    if (!path.isEmpty())
        ExportFile->setText(path);
}

void TQuestionBanks::ChooseImportFileClick() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Импорт вопросов"), ImportFile->text(),
                                     QStringLiteral("Вопросы (*.xml *.gift *.txt);;Все файлы (*)"));
    if (!path.isEmpty())
        ImportFile->setText(path);
}

void TQuestionBanks::ExportButtonClick() {
    // The test's path is worked out here, so the worker gets only copied values and never touches
    // widgets.
    if (m_working)
        return;
    if (!ExportTest->currentData().isValid()) {
        platform::showPlainMessage(QStringLiteral("Нет теста для экспорта."), this);
        return;
    }
    const QString path = ExportFile->text().trimmed();
    if (path.isEmpty()) {
        platform::showPlainMessage(QStringLiteral("Укажите файл для экспорта."), this);
        return;
    }
    const QString source = quiz::testFilePath(m_testFolder, ExportTest->currentData().toInt());
    const quiz::ExchangeFormat format = formatOf(ExportFormat);
    startWork([source, format, path] {
        Outcome done;
        const quiz::TestFile test = quiz::readTest(source);
        int left = 0;
        // left counts the questions the format could not take. For example, 30 questions with left
        // = 2 report 28 written, plus a line with the 2 skipped.
        const QByteArray bytes = quiz::exportQuestions(format, test.title, test.questions, &left);
        // If this throws, startWork turns the exception into Outcome.error.
        textfile::writeBytes(path, bytes);
        done.message = QStringLiteral("Вопросов записано: %1, файл %2.")
                           .arg(test.questions.size() - left)
                           .arg(QDir::toNativeSeparators(path));
        if (left > 0)
            done.message +=
                QStringLiteral("\nПропущено вопросов без правильного варианта 1, 2 или 3: %1.").arg(left);
        return done;
    });
}

void TQuestionBanks::ImportButtonClick() {
    // Only import is refused here; export reads from the test folder but does not write into it.
    if (m_working || teacherui::refusedToStudent(m_testFolder, this))
        return;
    const QString path = ImportFile->text().trimmed();
    if (path.isEmpty()) {
        platform::showPlainMessage(QStringLiteral("Укажите файл с вопросами."), this);
        return;
    }
    ImportReport->clear();
    const quiz::ExchangeFormat format = formatOf(ImportFormat);
    const QString typedTitle = ImportTitle->text();
    const QString folder = m_testFolder;
    quiz::ImportOptions options;
    options.keepThree = KeepThree->isChecked();
    // The flag is read and cleared at once, so a "keep" answer covers this single run only.
    const bool keepUsedTitle = std::exchange(m_keepUsedTitle, false);
    // Titles are checked against the session's list, the one the testing tab shows.
    QStringList used;
    for (const quiz::TestEntry& e : m_session.tests())
        used << e.title;
    // Everything is captured by value, including the session's titles collected above, so the
    // worker reads no widget and no session state.
    startWork([path, format, typedTitle, folder, options, keepUsedTitle, used] {
        Outcome done;
        const quiz::ImportResult result =
            quiz::importQuestions(format, quiz::readQuestionFile(path), options);
        // The report shows the first skips and notes and counts the rest: a bank of hundreds of
        // thousands of questions would otherwise take seconds to lay out on the window's thread.
        QStringList lines;
        const qsizetype shown = std::min<qsizetype>(result.skipped.size(), ReportSkipsShown);
        for (qsizetype i = 0; i < shown; ++i) {
            const quiz::SkippedQuestion& s = result.skipped[i];
            lines << QStringLiteral("№ %1 «%2»: %3").arg(s.number).arg(s.name, s.reason);
        }
        // For example, 1500 skips give 1000 lines and then one line counting the other 500. Notes
        // below follow the same limit of their own.
        if (result.skipped.size() > shown)
            lines << QStringLiteral("…и ещё пропущено вопросов: %1.").arg(result.skipped.size() - shown);
        const qsizetype notesShown = std::min<qsizetype>(result.notes.size(), ReportSkipsShown);
        for (qsizetype i = 0; i < notesShown; ++i) {
            const quiz::SkippedQuestion& s = result.notes[i];
            lines << QStringLiteral("№ %1 «%2»: %3").arg(s.number).arg(s.name, s.reason);
        }
        if (result.notes.size() > notesShown)
            lines << QStringLiteral("…и ещё замечаний: %1.").arg(result.notes.size() - notesShown);
        // No test is written. The report starts with the skip count, and the message is shown as a
        // plain box.
        if (result.questions.isEmpty()) {
            done.report =
                (QStringList{
                     QStringLiteral("Тест не создан. Пропущено вопросов: %1.").arg(result.skipped.size())} +
                 lines)
                    .join(u'\n');
            done.message =
                QStringLiteral("В файле нет вопросов с тремя вариантами и одним правильным; тест не создан.");
            done.plain = true;
            return done;
        }
        QString title = quiz::oneLine(typedTitle);
        // The title comes from the typed title first, then the file's category, then the file name
        // without its last suffix; "/d/bank.v2.xml" gives "bank.v2".
        if (title.isEmpty())
            title = result.category.isEmpty() ? QFileInfo(path).completeBaseName() : result.category;
        // A title already in use stops the run before writing. usedTitle and a free title go back
        // to workEnded, which asks the teacher.
        if (!keepUsedTitle) {
            if (used.contains(title)) {
                done.usedTitle = title;
                done.title = quiz::freeTitle(title, used);
                return done;
            }
        }
        done.number = quiz::writeNewTest(folder, title, result.questions);
        done.title = title;
        done.message = QStringLiteral("Создан тест «%1» (Test_%2.tr): вопросов %3, пропущено %4.")
                           .arg(title, QString::number(done.number), QString::number(result.questions.size()),
                                QString::number(result.skipped.size()));
        if (!result.notes.isEmpty())
            done.message += QStringLiteral(" Замечаний: %1, они в отчёте.").arg(result.notes.size());
        // The report repeats the message as its first line, followed by the skips and notes.
        done.report = (QStringList{done.message} + lines).join(u'\n');
        return done;
    });
}

// Sets m_working, disables both buttons and shows a busy cursor until workEnded undoes all three.
// Any exception from work becomes Outcome.error instead of leaving the window.
void TQuestionBanks::startWork(std::function<Outcome()> work) {
    m_working = true;
    ExportButton->setEnabled(false);
    ImportButton->setEnabled(false);
    setCursor(Qt::BusyCursor);
    m_work.start(
        [work = std::move(work)] {
            try {
                return work();
            } catch (...) {
                Outcome failed;
                failed.error = currentErrorText();
                return failed;
            }
        },
        [this](const Outcome& outcome) { workEnded(outcome); });
}

void TQuestionBanks::workEnded(const Outcome& outcome) {
    // Everything is restored before any dialog or rerun, because ImportButtonClick below returns
    // at once while m_working is true.
    m_working = false;
    ExportButton->setEnabled(true);
    ImportButton->setEnabled(true);
    unsetCursor();
    if (!outcome.error.isEmpty()) {
        platform::showErrorReport(outcome.error, this);
        return;
    }
    if (!outcome.usedTitle.isEmpty()) {
        // Changed puts the free title into the field and runs the import again from the start,
        // file read included. Kept sets m_keepUsedTitle so the next run skips the title check.
        // Cancelled leaves things as they are.
        switch (teacherui::askAboutUsedTitle(outcome.usedTitle, outcome.title, this)) {
        case teacherui::TitleChoice::Changed:
            ImportTitle->setText(outcome.title);
            ImportButtonClick();
            break;
        case teacherui::TitleChoice::Kept:
            ImportTitle->setText(outcome.usedTitle);
            m_keepUsedTitle = true;
            ImportButtonClick();
            break;
        case teacherui::TitleChoice::Cancelled:
            break;
        }
        return;
    }
    // A number of 0 or above means a test file was written.
    if (outcome.number >= 0) {
        // The session's list is the one every window shows: the new test joins it there.
        m_session.addTest({outcome.number, outcome.title});
        emit testWritten(outcome.number, outcome.title);
    }
    // Export outcomes never set report, so a null report leaves the import tab's last report in
    // place.
    if (!outcome.report.isNull())
        ImportReport->setPlainText(outcome.report);
    platform::announceChange(ImportReport);
    // plain is set only by the import that found no usable question.
    if (outcome.plain)
        platform::showPlainMessage(outcome.message, this);
    else
        information(outcome.message, this);
}
