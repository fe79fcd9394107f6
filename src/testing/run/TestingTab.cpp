#include "TestingTab.h"

#include "Announce.h"
#include "Assignment.h"
#include "CloseUpComboBox.h"
#include "ConnectHandler.h"
#include "DeliveryNotices.h"
#include "LinkLabel.h"
#include "Look.h"
#include "MessageBox.h"
#include "PlatformErrors.h"
#include "RadioGroup.h"
#include "SystemServices.h"
#include "TeacherGuard.h"
#include "TestingSession.h"

#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>

namespace {

// An assignment in TestBox carries its file here; tests carry a number or a path as data.
constexpr int AssignmentRole = Qt::UserRole + 1;

} // namespace

TestingTab::TestingTab(QWidget* page, quiz::TestingSession& session)
    : QObject(page), m_page(page), m_session(session) {
    setObjectName(QStringLiteral("TestingTab"));
    // The order of creation is the order Tab walks the controls in.
    buildHeader();
    buildQuestionArea();
    buildResultArea();
    followSession();
}

// The title, the list of tests and the links beside it.
void TestingTab::buildHeader() {
    QWidget* page = m_page;
    look::placedLabel(page, nullptr, QStringLiteral("Тестирование"), 325, 6, look::tahoma(15, true));
    QLabel* testCaption =
        look::placedLabel(page, nullptr, QStringLiteral("Выбор теста:"), 10, 42, look::tahoma(13, true));
    m_testBox = new CloseUpComboBox(page);
    m_testBox->setObjectName(QStringLiteral("TestBox"));
    m_testBox->setAccessibleName(QStringLiteral("Выбор теста"));
    // A reader says a chosen list's entry as its name; the caption is its label.
    testCaption->setBuddy(m_testBox);
    m_testBox->setEditable(false);
    m_testBox->setToolTip(QStringLiteral("Выбрать тест для прохождения"));
    m_testBox->setGeometry(105, 41, 233, 21);
    platform::connectHandler(m_testBox, &CloseUpComboBox::closedUp, this, &TestingTab::TestBoxCloseUp);

    struct Link {
        const char* name;
        const char16_t* caption;
        const char16_t* hint;
        int x, y;
        void (TestingTab::*handler)();
    };
    const Link links[] = {
        {"Label277", u"Указать студента", u"Указать данные о студенте", 469, 40, &TestingTab::Label277Click},
        {"HistoryLabel", u"История", u"Открыть историю тестирования", 577, 41,
         &TestingTab::HistoryLabelClick},
        {"AddQuestions_forMain", u"Добавить вопрос", u"Добавление новых вопросов в файлы тестов", 631, 41,
         &TestingTab::AddQuestions_forMainClick},
    };
    for (const Link& l : links) {
        auto* link = new LinkLabel(QString::fromUtf16(l.caption), page);
        link->setObjectName(QString::fromLatin1(l.name));
        link->setToolTip(QString::fromUtf16(l.hint));
        link->setFont([&] {
            QFont f = look::tahoma(11);
            f.setUnderline(true);
            return f;
        }());
        link->adjustSize();
        link->move(l.x, l.y);
        platform::connectHandler(link, &LinkLabel::clicked, this, l.handler);
    }
}

void TestingTab::buildQuestionArea() {
    QWidget* page = m_page;
    auto* questionBox = new QGroupBox(QStringLiteral("Вопрос:"), page);
    questionBox->setObjectName(QStringLiteral("QuestionBox"));
    questionBox->setGeometry(10, 68, 721, 94);
    m_question = new QLabel(questionBox);
    m_question->setObjectName(QStringLiteral("Question"));
    m_question->setFont(look::tahoma(11, true));
    m_question->setAlignment(Qt::AlignCenter);
    m_question->setWordWrap(true);
    m_question->setGeometry(2, 15, 717, 77);

    m_answerGroup = new RadioGroup(QStringLiteral("Варианты ответа:"), page);
    m_answerGroup->setObjectName(QStringLiteral("AnswerGroup"));
    m_answerGroup->setGeometry(10, 168, 721, 123);
}

// The result pane and "Далее" under the variants.
void TestingTab::buildResultArea() {
    QWidget* page = m_page;
    // A bevelled panel: a white title strip over the white result pane.
    auto* result = new QFrame(page);
    result->setObjectName(QStringLiteral("ResultPanel"));
    result->setFrameStyle(QFrame::Panel | QFrame::Raised);
    result->setGeometry(10, 304, 498, 65);
    auto* strip = new QFrame(result);
    strip->setObjectName(QStringLiteral("ResultTitleStrip"));
    strip->setGeometry(1, 1, 496, 25);
    strip->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    look::setBackground(strip, look::clWindow());
    auto* title =
        look::placedLabel(strip, nullptr, QStringLiteral("Результат теста"), 6, 6, look::tahoma(12, true));
    title->setObjectName(QStringLiteral("ResultTitle"));
    m_resultPane = new QTextEdit(result);
    m_resultPane->setObjectName(QStringLiteral("RichEdit4"));
    m_resultPane->setAccessibleName(QStringLiteral("Результат теста"));
    m_resultPane->setReadOnly(true);
    m_resultPane->setFrameShape(QFrame::NoFrame);
    m_resultPane->setFont(look::tahoma(12, true));
    m_resultPane->viewport()->setCursor(Qt::PointingHandCursor);
    m_resultPane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_resultPane->document()->setDocumentMargin(2);
    m_resultPane->setGeometry(1, 26, 496, 38);

    m_testButton = new QCommandLinkButton(QStringLiteral("Далее"), page);
    m_testButton->setObjectName(QStringLiteral("TestButton"));
    m_testButton->setGeometry(520, 304, 209, 65);
    m_testButton->setEnabled(false);
    platform::connectHandler(m_testButton, &QPushButton::clicked, this, &TestingTab::TestButtonClick);
}

void TestingTab::followSession() {
    platform::connectHandler(&m_session, &quiz::TestingSession::runChanged, this, &TestingTab::runChanged);
    // A test file is read off the window's thread. A reading that takes a while shows that it
    // runs; its errors get the standard error report, as a throw from the handler would.
    m_loadingShown = new QTimer(this);
    m_loadingShown->setSingleShot(true);
    m_loadingShown->setInterval(150);
    platform::connectHandler(m_loadingShown, &QTimer::timeout, this, [this] {
        if (!m_session.testLoading())
            return;
        platform::setLiveText(m_question, QStringLiteral("Загрузка теста…"));
        m_answerGroup->clearItems();
        m_page->setCursor(Qt::BusyCursor);
    });
    platform::connectHandler(&m_session, &quiz::TestingSession::testLoadingChanged, this,
                             [this](bool loading) {
                                 if (loading) {
                                     m_loadingShown->start();
                                 } else {
                                     m_loadingShown->stop();
                                     m_page->unsetCursor();
                                 }
                             });
    platform::connectHandler(&m_session, &quiz::TestingSession::testLoadFailed, this,
                             [](const std::exception_ptr& error) { std::rethrow_exception(error); });
    platform::connectHandler(&m_session, &quiz::TestingSession::runFinished, this, &TestingTab::runFinished);
    // Tests a teacher adds, retitles, moves or deletes show at once.
    platform::connectHandler(&m_session, &quiz::TestingSession::testsListed, this, &TestingTab::showTests);
    // Each run also leaves a record for the class results folder, when the teacher set one; the
    // student hears of a record that only waits on this computer.
    classui::showDeliveryNotices(m_session.classDelivery(), this);
    // The line of a finished run is written later; a failure is reported when it comes.
    platform::connectHandler(&m_session, &quiz::TestingSession::resultLogged, this,
                             [this](const quiz::LogOutcome& outcome) {
                                 if (!outcome.error.isEmpty())
                                     platform::showErrorReport(outcome.error, m_page->window());
                                 // Another copy holds the log: the line is not lost, and the
                                 // student should know that it is not in the history yet.
                                 if (outcome.waiting && !outcome.line.isEmpty())
                                     platform::showMessage({QStringLiteral("Результат теста"),
                                                            QString::fromUtf16(quiz::LineWaitsText),
                                                            platform::MsgIcon::Information, platform::MbOk},
                                                           m_page->window());
                             });
}

void TestingTab::findTestFiles() {
    m_testBox->clear();
    // The window is not shown yet while this runs at start; waiting events are handled between
    // files so that a slow folder does not freeze the desktop's view of the program.
    const quiz::Discovery found = m_session.findTests([] { QCoreApplication::processEvents(); });
    m_testBox->setCurrentIndex(-1);
    if (!found.error.isEmpty())
        platform::showErrorReport(found.error, m_page->window());
}

void TestingTab::showTests() {
    const int chosen = m_testBox->currentIndex();
    const QVariant chosenData = chosen >= 0 ? m_testBox->itemData(chosen) : QVariant();
    const QString chosenTitle = chosen >= 0 ? m_testBox->itemText(chosen) : QString();
    // Tests opened from the desktop are no files of the folder: they stay at the end.
    QList<std::pair<QString, QVariant>> opened;
    for (int i = 0; i < m_testBox->count(); ++i)
        if (m_testBox->itemData(i).typeId() == QMetaType::QString)
            opened.append({m_testBox->itemText(i), m_testBox->itemData(i)});
    m_testBox->clear();
    for (const quiz::TestEntry& e : m_session.tests())
        m_testBox->addItem(e.title, e.number);
    for (const auto& [title, path] : opened)
        m_testBox->addItem(title, path);
    // Assignments follow the tests, as at start.
    listAssignments();
    int keep = -1;
    for (int i = 0; i < m_testBox->count() && chosen >= 0 && keep < 0; ++i)
        if (m_testBox->itemData(i) == chosenData && m_testBox->itemText(i) == chosenTitle)
            keep = i;
    m_testBox->setCurrentIndex(keep);
}

void TestingTab::listAssignments() {
    for (int i = m_testBox->count() - 1; i >= 0; --i)
        if (m_testBox->itemData(i, AssignmentRole).isValid())
            m_testBox->removeItem(i);
    const QDir folder(m_session.testFolder());
    const QStringList files = folder.entryList({QStringLiteral("*") + QLatin1String(assignment::FileSuffix)},
                                               QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QString title = name;
        try {
            const assignment::Assignment a = assignment::readFile(folder.filePath(name));
            if (!a.title.isEmpty())
                title = a.title;
        } catch (const assignment::AssignmentError&) {
            // Opening it reports why.
        }
        m_testBox->addItem(QStringLiteral("Задание: %1").arg(title));
        m_testBox->setItemData(m_testBox->count() - 1, folder.filePath(name), AssignmentRole);
    }
}

bool TestingTab::openTestArgument(const QString& argument) {
    if (!argument.endsWith(QStringLiteral(".tr"), Qt::CaseInsensitive))
        return false;
    const QFileInfo file(argument);
    // Something that is there but no regular file (a FIFO would hold the start up) is not read.
    if (file.exists() && !file.isFile()) {
        platform::showErrorReport(
            EFOpenError(file.absoluteFilePath(), QStringLiteral("Not a regular file")).message(),
            m_page->window());
        return true;
    }
    // A file of the list keeps its entry, so that the run is the one the list would start.
    int entry = -1;
    const QString canonical = file.canonicalFilePath();
    for (int i = 0; i < m_testBox->count() && entry < 0 && !canonical.isEmpty(); ++i) {
        const QVariant data = m_testBox->itemData(i);
        if (data.typeId() != QMetaType::QString &&
            QFileInfo(quiz::testFilePath(m_session.testFolder(), data.toInt())).canonicalFilePath() ==
                canonical)
            entry = i;
    }
    if (entry < 0) {
        QString title = file.fileName();
        try {
            QString first;
            if (quiz::readTitle(file.absoluteFilePath(), first) && !first.isEmpty())
                title = first;
        } catch (const PlatformError&) {
            // Loading reports it.
        }
        m_testBox->addItem(title, file.absoluteFilePath());
        entry = m_testBox->count() - 1;
    }
    m_testBox->setCurrentIndex(entry);
    try {
        TestBoxCloseUp();
    } catch (...) {
        platform::reportCurrentException();
    }
    return true;
}

void TestingTab::TestBoxCloseUp() {
    const int entry = m_testBox->currentIndex();
    if (entry < 0)
        return;
    if (const QVariant path = m_testBox->itemData(entry, AssignmentRole); path.isValid()) {
        emit assignmentWanted(path.toString());
        return;
    }
    // A test opened from the desktop is listed by its path, the others by their number.
    const QVariant test = m_testBox->itemData(entry);
    if (test.typeId() == QMetaType::QString) {
        m_testButton->setEnabled(true);
        m_session.startLoadingTestFile(test.toString(), platform::programRandom(),
                                       m_testBox->itemText(entry));
    } else {
        LoadTest(test.toInt());
    }
}

void TestingTab::LoadTest(int Index) {
    m_testButton->setEnabled(true);
    m_session.startLoadingTest(Index, platform::programRandom());
}

void TestingTab::LoadQuestion(int Index) {
    const quiz::Question& q = m_session.run().test().questions.at(Index);
    m_answerGroup->clearItems();
    platform::setLiveText(m_question, q.text);
    for (const QString& variant : q.variants)
        m_answerGroup->addItem(variant);
}

void TestingTab::TestButtonClick() {
    if (m_session.run().state() != quiz::TestRun::State::Running)
        return;
    const int chosen = m_answerGroup->itemIndex() + 1;
    m_answerGroup->setItemIndex(-1);
    m_session.answer(chosen);
}

void TestingTab::runChanged() {
    const quiz::TestRun& run = m_session.run();
    switch (run.state()) {
    case quiz::TestRun::State::Idle:
        m_question->clear();
        m_answerGroup->clearItems();
        m_resultPane->clear();
        m_testButton->setEnabled(false);
        break;
    case quiz::TestRun::State::Running:
        LoadQuestion(run.currentIndex());
        break;
    case quiz::TestRun::State::Finished:
        // The last question and its variants stay on display.
        break;
    }
}

void TestingTab::runFinished(int rightAnswers) {
    m_resultPane->setPlainText(QStringLiteral("Тест завершен!\rПравильных ответов: %1").arg(rightAnswers));
    platform::announceChange(m_resultPane);
    m_testButton->setEnabled(false);
}

void TestingTab::Label277Click() {
    emit studentFormWanted();
}

void TestingTab::HistoryLabelClick() {
    emit historyWanted();
}

void TestingTab::AddQuestions_forMainClick() {
    if (teacherui::refusedToStudent(m_session.testFolder(), m_page->window()))
        return;
    emit authoringWanted();
}
