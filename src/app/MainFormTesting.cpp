// The testing tab of the main window: the list of tests, the question, its variants, "Далее"
// and the result pane, and the run behind them.
#include "Authentication.h"
#include "ClassDelivery.h"
#include "CloseUpComboBox.h"
#include "ConnectHandler.h"
#include "History.h"
#include "LinkLabel.h"
#include "Look.h"
#include "MainForm.h"
#include "MessageBox.h"
#include "RadioGroup.h"
#include "StudentInfo.h"
#include "SystemServices.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTextEdit>

namespace {

// Sets the font before adjustSize, so the label is sized to its text in that font, then places its
// top-left corner at (x, y) in the parent.
QLabel* tabLabel(QWidget* parent, const QString& text, int x, int y, int pixelHeight, bool bold) {
    auto* l = new QLabel(text, parent);
    l->setFont(look::tahoma(pixelHeight, bold));
    l->adjustSize();
    l->move(x, y);
    return l;
}

} // namespace

// Builds the testing page with fixed geometry: title, test list, three link labels, question box,
// variant group, result panel and the «Далее» button. The button starts disabled until a test is
// loaded, and a test is chosen when the list closes up, through TestBoxCloseUp.
void TMainForm::buildTestingTab(QWidget* page) {
    tabLabel(page, QStringLiteral("Тестирование"), 325, 6, 15, true);
    tabLabel(page, QStringLiteral("Выбор теста:"), 10, 42, 13, true);
    m_testBox = new CloseUpComboBox(page);
    m_testBox->setObjectName(QStringLiteral("TestBox"));
    m_testBox->setEditable(false);
    m_testBox->setToolTip(QStringLiteral("Выбрать тест для прохождения"));
    m_testBox->setGeometry(105, 41, 233, 21);
    platform::connectHandler(m_testBox, &CloseUpComboBox::closedUp, this, &TMainForm::TestBoxCloseUp);

    // One row per link label: object name, caption and tooltip as UTF-16 literals, position on the
    // page, and the member called on click.
    struct Link {
        const char* name;
        const char16_t* caption;
        const char16_t* hint;
        int x, y;
        void (TMainForm::*handler)();
    };
    const Link links[] = {
        {"Label277", u"Указать студента", u"Указать данные о студенте", 469, 40, &TMainForm::Label277Click},
        {"HistoryLabel", u"История", u"Открыть историю тестирования", 577, 41, &TMainForm::HistoryLabelClick},
        {"AddQuestions_forMain", u"Добавить вопрос", u"Добавление новых вопросов в файлы тестов", 631, 41,
         &TMainForm::AddQuestions_forMainClick},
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

    // A bevelled panel: a white title strip over the white result pane.
    auto* result = new QFrame(page);
    result->setObjectName(QStringLiteral("ResultPanel"));
    result->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The panel is 498 by 65; the strip (rows 1 to 26) and the pane (rows 26 to 64), each 496
    // wide, sit inside its one-pixel bevel.
    result->setGeometry(10, 304, 498, 65);
    auto* strip = new QFrame(result);
    strip->setObjectName(QStringLiteral("ResultTitleStrip"));
    strip->setGeometry(1, 1, 496, 25);
    strip->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    look::setBackground(strip, look::clWindow());
    auto* title = tabLabel(strip, QStringLiteral("Результат теста"), 6, 6, 12, true);
    title->setObjectName(QStringLiteral("ResultTitle"));
    m_resultPane = new QTextEdit(result);
    m_resultPane->setObjectName(QStringLiteral("RichEdit4"));
    m_resultPane->setReadOnly(true);
    m_resultPane->setFrameShape(QFrame::NoFrame);
    m_resultPane->setFont(look::tahoma(12, true));
    m_resultPane->viewport()->setCursor(Qt::PointingHandCursor);
    m_resultPane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_resultPane->document()->setDocumentMargin(2);
    m_resultPane->setGeometry(1, 26, 496, 38);

    m_testButton = new QCommandLinkButton(QStringLiteral("Далее"), page);
    m_testButton->setObjectName(QStringLiteral("TestButton"));
    // Placed at x 520, 12 pixels right of the result panel's edge at 10 + 498 = 508, with the
    // panel's top and height.
    m_testButton->setGeometry(520, 304, 209, 65);
    m_testButton->setEnabled(false);
    platform::connectHandler(m_testButton, &QPushButton::clicked, this, &TMainForm::TestButtonClick);
}

void TMainForm::findTestFiles() {
    // Resets the run and empties the panes first, so a relisting never leaves a question on screen
    // from a test that may no longer be listed.
    returnTestingTabToIdle();
    m_testBox->clear();
    // The window is not shown yet while this runs at start; waiting events are handled between
    // files so that a slow folder does not freeze the desktop's view of the program.
    const quiz::Discovery found =
        quiz::discoverTests(m_testFolder, [] { QCoreApplication::processEvents(); });
    for (const quiz::TestEntry& e : found.entries)
        m_testBox->addItem(e.title, e.number);
    // No entry is selected after listing, so nothing loads until the user picks one; a discovery
    // error is shown after the entries that were found are listed.
    m_testBox->setCurrentIndex(-1);
    if (!found.error.isEmpty())
        platform::showErrorReport(found.error, this);
}

void TMainForm::TestBoxCloseUp() {
    const int entry = m_testBox->currentIndex();
    // Closing the list with nothing selected (index -1) leaves the tab as it is.
    if (entry < 0)
        return;
    try {
        LoadTest(m_testBox->itemData(entry).toInt());
    } catch (...) {
        // A run never goes on over a table that was only partly read.
        returnTestingTabToIdle();
        platform::reportCurrentException();
    }
}

void TMainForm::LoadTest(int Index) {
    // Enabled before reading; if reading or starting throws, TestBoxCloseUp's handler disables it
    // again through returnTestingTabToIdle.
    m_testButton->setEnabled(true);
    m_run.reset();
    quiz::TestFile test = quiz::readTest(quiz::testFilePath(m_testFolder, Index));
    // The window title becomes the test's title only when the file has text; endTestRun logs and
    // reports the run under windowTitle().
    if (test.hasText)
        setWindowTitle(test.title);
    m_run.start(std::move(test), platform::programRandom());
    quiz::classRunStarted(quiz::testFilePath(m_testFolder, Index));
    // A run that is not Running right after start goes straight to the result without showing a
    // question.
    if (m_run.state() == quiz::TestRun::State::Running)
        LoadQuestion(m_run.currentIndex());
    else
        endTestRun();
}

void TMainForm::LoadQuestion(int Index) {
    const quiz::Question& q = m_run.test().questions.at(Index);
    // Old variants are cleared first, so the group holds only this question's variants, in the
    // order the test lists them.
    m_answerGroup->clearItems();
    m_question->setText(q.text);
    for (const QString& variant : q.variants)
        m_answerGroup->addItem(variant);
}

void TMainForm::TestButtonClick() {
    if (m_run.state() != quiz::TestRun::State::Running)
        return;
    // Variants are passed 1-based: the first variant, index 0, is answer 1. The selection is then
    // cleared so the next question starts with none chosen.
    m_run.answer(m_answerGroup->itemIndex() + 1);
    m_answerGroup->setItemIndex(-1);
    if (m_run.state() == quiz::TestRun::State::Running)
        LoadQuestion(m_run.currentIndex());
    else
        endTestRun();
}

void TMainForm::endTestRun() {
    try {
        History->writeResultLine(windowTitle(), m_run.rightCount());
    } catch (...) {
        // The log could not be written; the run is over all the same, and "Далее" must not
        // step past the last question.
        platform::reportCurrentException();
    }
    quiz::classRunFinished(windowTitle(), m_run);
    // The pane shows the count of right answers, and the button is disabled so no further click
    // reaches the finished run.
    m_resultPane->setPlainText(
        QStringLiteral("Тест завершен!\rПравильных ответов: %1").arg(m_run.rightCount()));
    m_testButton->setEnabled(false);
}

void TMainForm::returnTestingTabToIdle() {
    // Used on relisting and after a failed load: drops the run, empties question, variants and
    // result, and disables «Далее».
    m_run.reset();
    m_question->clear();
    m_answerGroup->clearItems();
    m_resultPane->clear();
    m_testButton->setEnabled(false);
}
