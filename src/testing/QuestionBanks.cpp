/*
 * Moves questions between the program's test files and three outside formats. The export page
 * lists the tests found in the test folder, suggests a target file named after the test and
 * format, and writes the chosen test in that format. The import page reads a question file,
 * converts what it can, and writes it as a new numbered test in the test folder. Both jobs go
 * through startWork onto the platform work pool, where m_working and the disabled buttons allow
 * one job at a time. workEnded takes the Outcome back on the GUI thread, refreshes the list after
 * an import and shows the message.
 */
#include "QuestionBanks.h"

#include "Announce.h"
#include "ConnectHandler.h"
#include "Look.h"
#include "MessageBox.h"
#include "PasswordStore.h"
#include "PlatformErrors.h"
#include "QuestionExchange.h"
#include "TestFile.h"
#include "TextFile.h"
#include "WorkPool.h"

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
#include <QtConcurrent/QtConcurrentRun>

TQuestionBanks* QuestionBanks = nullptr;

namespace {

QLabel* newLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
    return look::placedLabel(parent, name, text, x, y, look::tahoma(11));
}

// Each format box stores the ExchangeFormat as int item data; formatOf reads it back, and findData
// matches it when an import path is typed.
QComboBox* formatBox(QWidget* parent, const char* name, int x, int y) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItem(QStringLiteral("Moodle XML"), int(quiz::ExchangeFormat::MoodleXml));
    box->addItem(QStringLiteral("GIFT"), int(quiz::ExchangeFormat::Gift));
    box->addItem(QStringLiteral("Aiken"), int(quiz::ExchangeFormat::Aiken));
    box->setGeometry(x, y, 160, 22);
    return box;
}

// Places a path box at x 110 with its choose button just to the right, returned through the
// reference; the button sits one pixel higher and two taller so the two line up.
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

quiz::ExchangeFormat formatOf(const QComboBox* box) {
    return quiz::ExchangeFormat(box->currentData().toInt());
}

// An information box, used for finished jobs that are not flagged plain.
void information(const QString& text, QWidget* parent) {
    platform::showMessage({QStringLiteral("Brovinta"), text, platform::MsgIcon::Information, platform::MbOk},
                          parent);
}

} // namespace

TQuestionBanks::TQuestionBanks(QWidget* parent)
    : TForm(QStringLiteral("QuestionBanks"), QStringLiteral("Импорт и экспорт вопросов"), parent),
      m_testFolder(teacher::programFolder()) {
    setClientSize(480, 300);
    setBorder(Border::Dialog);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
    client()->setFont(look::tahoma(11));
    ExchangeTabs = new QTabWidget(client());
    ExchangeTabs->setObjectName(QStringLiteral("ExchangeTabs"));
    ExchangeTabs->setAccessibleName(QStringLiteral("Импорт и экспорт"));
    ExchangeTabs->setGeometry(8, 8, 464, 284);

    // Pages are created without a parent; addTab reparents them to the tab widget.
    auto* out = new QWidget;
    out->setObjectName(QStringLiteral("ExportPage"));
    ExchangeTabs->addTab(out, QStringLiteral("Экспорт теста"));
    QLabel* exportTestLabel = newLabel(out, "ExportTestLabel", QStringLiteral("Тест:"), 8, 12);
    ExportTest = new QComboBox(out);
    ExportTest->setObjectName(QStringLiteral("ExportTest"));
    ExportTest->setAccessibleName(QStringLiteral("Тест"));
    exportTestLabel->setBuddy(ExportTest);
    ExportTest->setGeometry(110, 8, 338, 22);
    QLabel* exportFormatLabel = newLabel(out, "ExportFormatLabel", QStringLiteral("Формат:"), 8, 42);
    ExportFormat = formatBox(out, "ExportFormat", 110, 38);
    ExportFormat->setAccessibleName(QStringLiteral("Формат"));
    exportFormatLabel->setBuddy(ExportFormat);
    QLabel* exportFileLabel = newLabel(out, "ExportFileLabel", QStringLiteral("Файл:"), 8, 72);
    ExportFile = fileBox(out, "ExportFile", ChooseExportFile, "ChooseExportFile", 68);
    ExportFile->setAccessibleName(QStringLiteral("Файл"));
    exportFileLabel->setBuddy(ExportFile);
    ExportButton = button(out, "ExportButton", QStringLiteral("Экспортировать"), 100);

    auto* in = new QWidget;
    in->setObjectName(QStringLiteral("ImportPage"));
    ExchangeTabs->addTab(in, QStringLiteral("Импорт вопросов"));
    QLabel* importFileLabel = newLabel(in, "ImportFileLabel", QStringLiteral("Файл:"), 8, 12);
    ImportFile = fileBox(in, "ImportFile", ChooseImportFile, "ChooseImportFile", 8);
    ImportFile->setAccessibleName(QStringLiteral("Файл"));
    importFileLabel->setBuddy(ImportFile);
    QLabel* importFormatLabel = newLabel(in, "ImportFormatLabel", QStringLiteral("Формат:"), 8, 42);
    ImportFormat = formatBox(in, "ImportFormat", 110, 38);
    ImportFormat->setAccessibleName(QStringLiteral("Формат"));
    importFormatLabel->setBuddy(ImportFormat);
    QLabel* importTitleLabel = newLabel(in, "ImportTitleLabel", QStringLiteral("Название теста:"), 8, 72);
    ImportTitle = new QLineEdit(in);
    ImportTitle->setObjectName(QStringLiteral("ImportTitle"));
    ImportTitle->setAccessibleName(QStringLiteral("Название теста"));
    importTitleLabel->setBuddy(ImportTitle);
    ImportTitle->setGeometry(110, 68, 338, 21);
    ImportTitle->setPlaceholderText(QStringLiteral("как в файле"));
    ImportButton = button(in, "ImportButton", QStringLiteral("Импортировать"), 98);
    ImportReport = new QPlainTextEdit(in);
    ImportReport->setObjectName(QStringLiteral("ImportReport"));
    ImportReport->setAccessibleName(QStringLiteral("Отчёт об импорте"));
    ImportReport->setReadOnly(true);
    ImportReport->setGeometry(8, 130, 440, 118);

    platform::connectHandler(ExportButton, &QPushButton::clicked, this, &TQuestionBanks::ExportButtonClick);
    platform::connectHandler(ImportButton, &QPushButton::clicked, this, &TQuestionBanks::ImportButtonClick);
    platform::connectHandler(ChooseExportFile, &QPushButton::clicked, this,
                             &TQuestionBanks::ChooseExportFileClick);
    platform::connectHandler(ChooseImportFile, &QPushButton::clicked, this,
                             &TQuestionBanks::ChooseImportFileClick);
    // Changing the test or the format renames the suggested export file and keeps its folder.
    platform::connectHandler(ExportTest, &QComboBox::currentIndexChanged, this,
                             [this] { suggestExportFile(); });
    platform::connectHandler(ExportFormat, &QComboBox::currentIndexChanged, this,
                             [this] { suggestExportFile(); });
    // The extension names the format; the box still lets the teacher say otherwise.
    platform::connectHandler(ImportFile, &QLineEdit::textChanged, this, [this](const QString& path) {
        // The import format follows the format that exchangeFormatOf derives from the trimmed
        // path, matched by item data.
        ImportFormat->setCurrentIndex(ImportFormat->findData(int(quiz::exchangeFormatOf(path.trimmed()))));
    });
    // workEnded runs only when the finished future actually holds a result.
    platform::connectHandler(&m_work, &QFutureWatcher<Outcome>::finished, this, [this] {
        if (m_work.future().resultCount() > 0)
            workEnded(m_work.result());
    });
}

void TQuestionBanks::showPage(bool import) {
    showOrRaise();
    // Index 0 is the export page and 1 the import page, in the order they were added.
    ExchangeTabs->setCurrentIndex(import ? 1 : 0);
}

void TQuestionBanks::FormShow() {
    // The list is rebuilt on each show, so tests written since the last show appear.
    listTests();
}

void TQuestionBanks::listTests() {
    // The current test number is remembered across the rebuild, or -1 when the box is empty. If
    // findData then finds nothing, qMax makes it index 0; a remembered test 7 that is gone falls
    // back to the first entry.
    const int wanted = ExportTest->currentData().isValid() ? ExportTest->currentData().toInt() : -1;
    // Clearing and refilling fire currentIndexChanged, so suggestExportFile runs along the way; it
    // returns early while no item is current.
    ExportTest->clear();
    const quiz::Discovery found = quiz::discoverTests(m_testFolder);
    for (const quiz::TestEntry& e : found.entries)
        ExportTest->addItem(QStringLiteral("%1 (Test_%2.tr)").arg(e.title).arg(e.number), e.number);
    ExportTest->setCurrentIndex(qMax(0, ExportTest->findData(wanted)));
    // This call is needed because setCurrentIndex emits nothing when the index did not change.
    suggestExportFile();
}

// Test_<n> with the format's extension, in the folder last used (the documents folder at first).
void TQuestionBanks::suggestExportFile() {
    // With no test selected, the file box is left as it is.
    if (!ExportTest->currentData().isValid())
        return;
    const QString current = ExportFile->text().trimmed();
    // An empty box means the documents folder. Otherwise the folder of the current path is kept
    // and only the name is replaced: D:/out/Test_2.gift, with test 5 and Aiken chosen, becomes
    // Test_5 with the Aiken extension in D:/out.
    const QString folder = current.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                               : QFileInfo(current).absolutePath();
    ExportFile->setText(QDir(folder).filePath(QStringLiteral("Test_%1.%2")
                                                  .arg(ExportTest->currentData().toInt())
                                                  .arg(quiz::exchangeExtension(formatOf(ExportFormat)))));
}

void TQuestionBanks::ChooseExportFileClick() {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт теста"), ExportFile->text());
    // A cancelled dialog returns an empty path, which leaves the box unchanged.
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
    // One job at a time: a click while a job runs is ignored.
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
    // Source path, format and target are captured by value now, so the worker reads no widgets.
    const QString source = quiz::testFilePath(m_testFolder, ExportTest->currentData().toInt());
    const quiz::ExchangeFormat format = formatOf(ExportFormat);
    startWork([source, format, path] {
        Outcome done;
        const quiz::TestFile test = quiz::readTest(source);
        int left = 0;
        // left receives how many questions could not be written. The written count is the total
        // minus that: 20 questions with 3 left out reports 17.
        const QByteArray bytes = quiz::exportQuestions(format, test.title, test.questions, &left);
        // Any exception thrown in this job is turned by startWork into an error outcome.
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
    if (m_working)
        return;
    const QString path = ImportFile->text().trimmed();
    if (path.isEmpty()) {
        platform::showPlainMessage(QStringLiteral("Укажите файл с вопросами."), this);
        return;
    }
    // The old report is cleared at once; the new one comes with the outcome.
    ImportReport->clear();
    const quiz::ExchangeFormat format = formatOf(ImportFormat);
    // Title and folder are copied here, because the worker must not touch ImportTitle or
    // m_testFolder.
    const QString typedTitle = ImportTitle->text();
    const QString folder = m_testFolder;
    startWork([path, format, typedTitle, folder] {
        Outcome done;
        const quiz::ImportResult result = quiz::importQuestions(format, quiz::readQuestionFile(path));
        QStringList lines;
        for (const quiz::SkippedQuestion& s : result.skipped)
            lines << QStringLiteral("№ %1 «%2»: %3").arg(s.number).arg(s.name, s.reason);
        // With no usable question, no file is written. The report lists the skipped questions, and
        // the message goes out as a plain box.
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
        // The title comes from the typed title made one line, else the file's category, else the
        // file name without its last extension, so week3.gift gives week3.
        QString title = quiz::oneLine(typedTitle);
        if (title.isEmpty())
            title = result.category.isEmpty() ? QFileInfo(path).completeBaseName() : result.category;
        // writeNewTest chooses the new number; a number of 0 or more in the outcome marks that a
        // test was written.
        done.number = quiz::writeNewTest(folder, title, result.questions);
        done.title = title;
        done.message = QStringLiteral("Создан тест «%1» (Test_%2.tr): вопросов %3, пропущено %4.")
                           .arg(title, QString::number(done.number), QString::number(result.questions.size()),
                                QString::number(result.skipped.size()));
        done.report = (QStringList{done.message} + lines).join(u'\n');
        return done;
    });
}

void TQuestionBanks::startWork(std::function<Outcome()> work) {
    // The flag, the disabled buttons and the busy cursor are undone only in workEnded, so every
    // job must end there.
    m_working = true;
    ExportButton->setEnabled(false);
    ImportButton->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // An exception of any kind becomes an Outcome carrying error text, so the future always holds
    // a result and workEnded always runs.
    m_work.setFuture(QtConcurrent::run(platform::workPool(), [work = std::move(work)] {
        try {
            return work();
        } catch (...) {
            Outcome failed;
            failed.error = currentErrorText();
            return failed;
        }
    }));
}

void TQuestionBanks::workEnded(const Outcome& outcome) {
    m_working = false;
    ExportButton->setEnabled(true);
    ImportButton->setEnabled(true);
    unsetCursor();
    // An error outcome skips the report, the signal and the list refresh.
    if (!outcome.error.isEmpty()) {
        platform::showErrorReport(outcome.error, this);
        return;
    }
    // Only imports set number, so testWritten is emitted just for a new test file.
    if (outcome.number >= 0)
        emit testWritten(outcome.number, outcome.title);
    // Exports leave report null, so the import pane keeps its text; an import that created nothing
    // still fills it.
    if (!outcome.report.isNull())
        ImportReport->setPlainText(outcome.report);
    platform::announceChange(ImportReport);
    // The list is rebuilt so the new test can be exported at once, keeping the current choice.
    if (outcome.number >= 0)
        listTests();
    // The empty-import case shows a plain box; every other finished job shows an information box.
    if (outcome.plain)
        platform::showPlainMessage(outcome.message, this);
    else
        information(outcome.message, this);
}
