/*
 * Runs the dialog in which a teacher builds a new test from generated questions.
 * GenerateButtonClick reads the widgets into a shared Job and checks the kinds, the title and the
 * export folder. It then hands the job to m_generating, which runs quiz::generateQuestions off the
 * window's thread and then calls finish with the same job. While the run lasts, the job is also
 * held in m_job, so hiding or destroying the window can raise its cancel flag, which the generator
 * reads through settings.cancelled. finish writes the test file, adds it to the session, writes
 * GIFT and Moodle XML copies when asked, and emits generationFinished on every way out.
 */
#include "GenerateTest.h"

#include "Announce.h"
#include "ConnectHandler.h"
#include "Look.h"
#include "MessageBox.h"
#include "PlatformErrors.h"
#include "QuestionBanks.h"
#include "QuestionExchange.h"
#include "Settings.h"
#include "TeacherGuard.h"
#include "TestingSession.h"
#include "TextFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardPaths>

#include <limits>

TGenerateTest* GenerateTest = nullptr;

// State of one generation run, shared through shared_ptr by the window and the worker so it lives
// as long as either still holds it. The worker fills questions or error, and the window reads them
// only in finish.
struct TGenerateTest::Job {
    quiz::GeneratorSettings settings;
    QString title;
    QString exportFolder; // empty: no GIFT and Moodle XML
    // Atomic because the window's thread raises it while the worker reads it through
    // settings.cancelled.
    std::atomic<bool> cancel{false};
    QList<quiz::GeneratedQuestion> questions;
    QString error;
};

namespace {

// The range is set before the value so that a start value above QSpinBox's default maximum of 99,
// such as the seed, is not clamped. The height is fixed at 21 pixels.
QSpinBox* newSpin(QWidget* parent, const char* name, int min, int max, int value, int x, int y, int width) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setValue(value);
    s->setGeometry(x, y, width, 21);
    return s;
}

// "<folder>/<base>.<ext>", or with "_2", "_3", ... before the dot when that name is taken.
QString freeName(const QString& folder, const QString& base, const QString& ext) {
    // The name is only tested, not reserved. For example, if Test_7 with the extension exists, the
    // next try is Test_7_2, then Test_7_3, until a name is free.
    const QDir dir(folder);
    QString path = dir.filePath(QStringLiteral("%1.%2").arg(base, ext));
    for (int i = 2; QFileInfo::exists(path); ++i)
        path = dir.filePath(QStringLiteral("%1_%2.%3").arg(base).arg(i).arg(ext));
    return path;
}

} // namespace

// m_testFolder starts as the program's folder; setTestFolder can replace it before a run.
TGenerateTest::TGenerateTest(quiz::TestingSession& session, QWidget* parent)
    : TForm(QStringLiteral("GenerateTest"), QStringLiteral("Сгенерировать тест"), parent), m_session(session),
      m_testFolder(teacher::programFolder()) {
    setClientSize(460, 334);
    setBorder(Border::Dialog);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
    QWidget* c = client();
    c->setFont(look::tahoma(11));

    look::placedLabel(c, "KindsLabel", QStringLiteral("Виды вопросов:"), 8, 8, look::tahoma(12, true));
    // Box i stands for AllGeneratedKinds[i]. GenerateButtonClick maps checked boxes back by that
    // same index, so the order of the two lists must stay the same. The rows are 22 pixels apart,
    // starting at y = 28.
    for (size_t i = 0; i < quiz::AllGeneratedKinds.size(); ++i) {
        auto* box = new QCheckBox(quiz::generatedKindName(quiz::AllGeneratedKinds[i]), c);
        box->setObjectName(QStringLiteral("KindCheck%1").arg(i));
        box->setChecked(true);
        box->setGeometry(16, 28 + 22 * int(i), 430, 20);
        KindChecks.append(box);
    }
    look::placedLabel(c, "QuestionCountLabel", QStringLiteral("Число вопросов:"), 8, 150, look::tahoma(11));
    QuestionCount = newSpin(c, "QuestionCount", 1, quiz::MaxQuestions, 20, 170, 146, 80);
    QuestionCount->setAccessibleName(QStringLiteral("Число вопросов"));
    look::placedLabel(c, "VariableCountLabel", QStringLiteral("Число переменных:"), 8, 176, look::tahoma(11));
    // Wider than the generator takes: a count out of its range gets its message instead of being
    // changed quietly by the box.
    VariableCount = newSpin(c, "VariableCount", 1, 8, 4, 170, 172, 80);
    VariableCount->setAccessibleName(QStringLiteral("Число переменных"));
    look::placedLabel(c, "SeedLabel", QStringLiteral("Зерно случайных чисел:"), 8, 202, look::tahoma(11));
    // The range starts at 0 so the quint32 cast in GenerateButtonClick keeps the value unchanged.
    // The start value is random in [1, 1000000), because bounded excludes its upper end.
    Seed = newSpin(c, "Seed", 0, std::numeric_limits<int>::max(),
                   QRandomGenerator::global()->bounded(1, 1000000), 170, 198, 120);
    Seed->setToolTip(QStringLiteral("То же зерно даёт те же вопросы"));
    Seed->setAccessibleName(QStringLiteral("Зерно случайных чисел"));
    look::placedLabel(c, "TestTitleLabel", QStringLiteral("Название теста:"), 8, 228, look::tahoma(11));
    TestTitle = new QLineEdit(QStringLiteral("Сгенерированный тест"), c);
    TestTitle->setObjectName(QStringLiteral("TestTitle"));
    TestTitle->setAccessibleName(QStringLiteral("Название теста"));
    TestTitle->setGeometry(170, 224, 282, 21);

    AlsoExport = new QCheckBox(QStringLiteral("Сохранить те же вопросы в GIFT и Moodle XML в папку:"), c);
    AlsoExport->setObjectName(QStringLiteral("AlsoExport"));
    AlsoExport->setGeometry(8, 252, 444, 20);
    // With an empty current path, exportFolderFor yields the documents folder if it exists, else
    // the home folder.
    ExportFolder = new QLineEdit(banks::exportFolderFor(QString()), c);
    ExportFolder->setObjectName(QStringLiteral("ExportFolder"));
    ExportFolder->setAccessibleName(QStringLiteral("Папка для GIFT и Moodle XML"));
    ExportFolder->setGeometry(8, 274, 410, 21);
    ChooseExportFolder = new QPushButton(QStringLiteral("…"), c);
    ChooseExportFolder->setObjectName(QStringLiteral("ChooseExportFolder"));
    ChooseExportFolder->setAccessibleName(QStringLiteral("Выбрать папку"));
    ChooseExportFolder->setGeometry(424, 273, 28, 23);

    GenerateButton = new QPushButton(QStringLiteral("Сгенерировать"), c);
    GenerateButton->setObjectName(QStringLiteral("GenerateButton"));
    GenerateButton->setGeometry(8, 302, 140, 25);
    GenerateStatus = new QLabel(c);
    GenerateStatus->setObjectName(QStringLiteral("GenerateStatus"));
    GenerateStatus->setGeometry(156, 302, 296, 25);
    GenerateStatus->setWordWrap(true);

    platform::connectHandler(GenerateButton, &QPushButton::clicked, this,
                             &TGenerateTest::GenerateButtonClick);
    platform::connectHandler(ChooseExportFolder, &QPushButton::clicked, this,
                             &TGenerateTest::ChooseExportFolderClick);
    // Closing the window while it works is the way to stop it.
    connect(this, &TForm::hidden, this, [this] {
        if (m_job)
            m_job->cancel = true;
    });
}

// Only raises the cancel flag of a run still under way, so the generator can stop early.
TGenerateTest::~TGenerateTest() {
    stopWorker();
}

void TGenerateTest::stopWorker() {
    if (m_job)
        m_job->cancel = true;
}

void TGenerateTest::FormShow() {
    GenerateStatus->clear();
}

void TGenerateTest::ChooseExportFolderClick() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Папка для GIFT и Moodle XML"), ExportFolder->text());
    if (!folder.isEmpty())
        ExportFolder->setText(folder);
}

void TGenerateTest::GenerateButtonClick() {
    // A second click during a run is ignored, and so is a click where refusedToStudent refuses.
    // Each check below returns before m_job is set, so a failed check never starts a run.
    if (generating() || teacherui::refusedToStudent(m_testFolder, this))
        return;
    auto job = std::make_shared<Job>();
    // The index i serves both KindChecks and AllGeneratedKinds; see the constructor.
    for (qsizetype i = 0; i < KindChecks.size(); ++i)
        if (KindChecks[i]->isChecked())
            job->settings.kinds.append(quiz::AllGeneratedKinds[size_t(i)]);
    job->settings.questions = QuestionCount->value();
    job->settings.variables = VariableCount->value();
    job->settings.seed = quint32(Seed->value());
    job->title = quiz::oneLine(TestTitle->text());
    // The job is built before these checks but simply dropped when one fails.
    if (job->settings.kinds.isEmpty()) {
        platform::showPlainMessage(QStringLiteral("Выберите хотя бы один вид вопросов."), this);
        return;
    }
    if (job->title.isEmpty()) {
        platform::showPlainMessage(QStringLiteral("Введите название теста."), this);
        return;
    }
    // Two tests of one title cannot be told apart in the list.
    QStringList used;
    for (const quiz::TestEntry& e : m_session.tests())
        used << e.title;
    if (used.contains(job->title)) {
        // Changed takes the free title and shows it in the field, Kept goes on with the duplicate
        // title, and Cancelled starts nothing.
        const QString free = quiz::freeTitle(job->title, used);
        switch (teacherui::askAboutUsedTitle(job->title, free, this)) {
        case teacherui::TitleChoice::Changed:
            job->title = free;
            TestTitle->setText(free);
            break;
        case teacherui::TitleChoice::Kept:
            break;
        case teacherui::TitleChoice::Cancelled:
            return;
        }
    }
    if (AlsoExport->isChecked()) {
        job->exportFolder = ExportFolder->text().trimmed();
        // The folder is checked only when export is asked for. Otherwise exportFolder stays empty,
        // and finish reads that as "no export".
        if (job->exportFolder.isEmpty() || !QFileInfo(job->exportFolder).isDir()) {
            platform::showPlainMessage(
                QStringLiteral("Папка для GIFT и Moodle XML не найдена: %1").arg(job->exportFolder), this);
            return;
        }
    }
    // Captures the raw pointer, not the shared_ptr. The job owns settings, which owns this lambda,
    // so a shared_ptr here would keep the job alive for ever. The pointer stays valid as long as
    // settings exists, because settings lives inside the job.
    Job* raw = job.get();
    job->settings.cancelled = [raw] { return raw->cancel.load(); };
    // Kept so the hidden handler and stopWorker can reach the cancel flag.
    m_job = job;
    // The first lambda runs off the window's thread and turns any exception into error text. The
    // second lambda gets its own copy of the job for finish.
    m_generating.start(
        [job] {
            try {
                job->questions = quiz::generateQuestions(job->settings);
            } catch (...) {
                job->error = currentErrorText();
            }
        },
        [this, job] { finish(job); });
    // Stays disabled until finish, matching the generating() check at the top.
    GenerateButton->setEnabled(false);
    platform::setLiveText(GenerateStatus, QStringLiteral("Идёт генерация…"));
}

void TGenerateTest::finish(const std::shared_ptr<Job>& job) {
    // Cleared first so a later hide cannot cancel a run that has already ended. The button comes
    // back before any message box is shown.
    m_job.reset();
    GenerateButton->setEnabled(true);
    GenerateStatus->clear();
    // The guard emits generationFinished on each return below, including the early ones and an
    // exception.
    const auto done = qScopeGuard([this] { emit generationFinished(); });
    // A cancelled run writes nothing and shows nothing, even if the generator returned questions.
    if (job->cancel)
        return;
    if (!job->error.isEmpty()) {
        platform::showPlainMessage(job->error, this);
        return;
    }
    QList<quiz::Question> questions;
    for (const quiz::GeneratedQuestion& g : job->questions)
        questions.append(g.question);
    // writeNewTest returns n of the new Test_n.tr. The session list and listeners learn of it
    // before any export is tried.
    const int number = quiz::writeNewTest(m_testFolder, job->title, questions);
    m_session.addTest({number, job->title});
    emit testWritten(number, job->title);
    QString report = QStringLiteral("Тест «%1» записан в файл Test_%2.tr, вопросов: %3.")
                         .arg(job->title, QString::number(number), QString::number(questions.size()));
    if (!job->exportFolder.isEmpty()) {
        // For test 12 the base is Test_12, so each exchange file is Test_12 with its format's
        // extension, or Test_12_2 and so on when that name is taken.
        const QString base = QStringLiteral("Test_%1").arg(number);
        const QString gift =
            freeName(job->exportFolder, base, quiz::exchangeExtension(quiz::ExchangeFormat::Gift));
        const QString xml =
            freeName(job->exportFolder, base, quiz::exchangeExtension(quiz::ExchangeFormat::MoodleXml));
        textfile::writeFilesTogether({{gift, quiz::exportGift(job->title, questions)},
                                      {xml, quiz::exportMoodleXml(job->title, questions)}});
        report += QStringLiteral("\nGIFT: %1\nMoodle XML: %2")
                      .arg(QDir::toNativeSeparators(gift), QDir::toNativeSeparators(xml));
    }
    platform::setLiveText(GenerateStatus, QStringLiteral("Записан Test_%1.tr").arg(number));
    // The full report, including the export paths if any, goes to a message box, while the status
    // label keeps only the short line.
    platform::showMessage(
        {QStringLiteral("Brovinta"), report, platform::MsgIcon::Information, platform::MbOk}, this);
}
