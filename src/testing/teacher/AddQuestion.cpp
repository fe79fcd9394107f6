/*
 * Builds the teachers' window that appends typed question blocks to a test file named in an
 * editable box. The box is filled from the session's test list at each showing, and refilled
 * whenever the session lists tests while the window is visible, keeping what was typed. A click
 * passes the teacher check, then hands the folder, the box text and the editor's lines to
 * m_append, which calls teacher::appendQuestionLines off the window's thread. showAppendAnswer
 * takes the answer back on the window's thread, frees the button and reports the outcome.
 * m_showing and m_askedIn tie each answer to the showing it was asked in.
 */
#include "AddQuestion.h"

#include "ConnectHandler.h"
#include "Look.h"
#include "MessageBox.h"
#include "PlatformErrors.h"
#include "QuestionAppender.h"
#include "Settings.h"
#include "TeacherGuard.h"
#include "TestingSession.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>

TAddQuestion* AddQuestion = nullptr;

TAddQuestion::TAddQuestion(quiz::TestingSession& session, QWidget* parent)
    : TForm(QStringLiteral("AddQuestion"), QStringLiteral("Добавление новых вопросов"), parent),
      m_session(session) {
    setClientSize(509, 266);
    setBorder(Border::Dialog);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
    QWidget* c = client();
    c->setFont(look::tahoma(11));

    QLabel* testCaption =
        look::placedLabel(c, "Label1", QStringLiteral("Выбор теста:"), 8, 16, look::tahoma(16, true));
    ComboBox1 = new QComboBox(c);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setAccessibleName(QStringLiteral("Выбор теста"));
    testCaption->setBuddy(ComboBox1);
    ComboBox1->setEditable(true);
    // The typed name is used as it stands: no completion to another file, no growing list.
    ComboBox1->setCompleter(nullptr);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setToolTip(QStringLiteral("Выбор файла вопроса для добавления новых данных"));
    ComboBox1->setGeometry(125, 16, 376, 21);
    // The editable box's inner line edit takes the keyboard focus, so it carries the same
    // accessible name as the box.
    ComboBox1->lineEdit()->setAccessibleName(QStringLiteral("Выбор теста"));

    look::placedLabel(c, "Label2", QStringLiteral("Пример добавления вопроса"), 264, 43, look::tahoma(11));
    // Six captions at x 8, one every 22 pixels from 68 to 178, beside the editor that spans 68 to
    // 195: one caption per line of the question block.
    const struct {
        const char* name;
        const char16_t* text;
        int top;
    } captions[] = {
        {"Label3", u"Разделитель вопросов:", 68}, {"Label4", u"Вопрос:", 90},
        {"Label5", u"Вариант 1:", 112},           {"Label6", u"Вариант 2:", 134},
        {"Label7", u"Вариант 3:", 156},           {"Label8", u"Номер правильного варианта:", 178},
    };
    for (const auto& caption : captions)
        look::placedLabel(c, caption.name, QString::fromUtf16(caption.text), 8, caption.top,
                          look::tahoma(13));
    look::placedLabel(c, "Label9",
                      QStringLiteral("Примечание: Вопрос и варианты ответа должны начинаться с новой строки"),
                      8, 200, look::tahoma(11));

    RichEdit1 = new QPlainTextEdit(c);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAccessibleName(QStringLiteral("Новые вопросы"));
    RichEdit1->setGeometry(194, 68, 307, 127);
    RichEdit1->setFont(look::tahoma(11));
    // No wrapping: each line the teacher sees in the editor is one line of editorLines.
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setToolTip(QStringLiteral("Поле для ввода новых вопросов"));

    AddQuestionButton = new QPushButton(QStringLiteral("Добавить вопрос(ы) в файл теста"), c);
    AddQuestionButton->setObjectName(QStringLiteral("AddQuestion"));
    AddQuestionButton->setGeometry(156, 224, 217, 25);
    AddQuestionButton->setToolTip(QStringLiteral("Добавить вопросы в файл"));
    AddState =
        look::placedLabel(c, "AddState", QStringLiteral("Идёт добавление…"), 381, 229, look::tahoma(11));
    // Shown only by setAdding(true), while an append runs.
    AddState->hide();

    setTabOrder(ComboBox1, RichEdit1);
    setTabOrder(RichEdit1, AddQuestionButton);
    platform::connectHandler(AddQuestionButton, &QPushButton::clicked, this, &TAddQuestion::AddQuestionClick);
    // Tests a teacher adds, moves or deletes meanwhile show in the file list at once; what is
    // typed in the box stays.
    connect(&session, &quiz::TestingSession::testsListed, this, [this] {
        // A hidden window is skipped; FormShow fills the list anew at its next showing.
        if (!isVisible())
            return;
        const QString typed = ComboBox1->currentText();
        ComboBox1->clear();
        ComboBox1->addItems(listedFileNames());
        // addItems on an empty editable box makes the first item current and writes its name into
        // the edit; index -1 undoes that before the typed text is put back.
        ComboBox1->setCurrentIndex(-1);
        ComboBox1->setEditText(typed);
    });
}

void TAddQuestion::openTest(const QString& fileName) {
    showOrRaise();
    ComboBox1->setEditText(fileName);
}

// An append still running finishes on its own, under its lock; the program's end waits for it.
TAddQuestion::~TAddQuestion() = default;

// Seven lines: an empty first one, then the separator, the question, three answers and the right
// number, in the order of the captions to the editor's left.
QStringList TAddQuestion::questionTemplate() {
    return {QString(),
            QStringLiteral("__________"),
            QStringLiteral("Добавляемый вопрос"),
            QStringLiteral("Вариант ответа 1"),
            QStringLiteral("Вариант ответа 2"),
            QStringLiteral("Вариант ответа 3"),
            QStringLiteral("Номер правильного ответа")};
}

// Each entry gives only its number: entry 4 becomes "Test_4.tr", whatever its title.
QStringList TAddQuestion::listedFileNames() const {
    QStringList names;
    for (const quiz::TestEntry& test : m_session.tests())
        names << QStringLiteral("Test_%1.tr").arg(test.number);
    return names;
}

// Only '\n' splits lines. "a\nb\n" splits to "a", "b", "" and keeps "a", "b"; a lone "\n" gives
// one empty line, since the size check keeps at least one; an empty editor gives no lines.
QStringList TAddQuestion::editorLines() const {
    const QString text = RichEdit1->toPlainText();
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(u'\n');
    // The empty line after a final line break is where the caret stands, not a line of text.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TAddQuestion::FormShow() {
    // A new showing: an append asked in an earlier one reports to the main window instead.
    ++m_showing;
    ComboBox1->clear();
    ComboBox1->addItems(listedFileNames());
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QStringLiteral("Выберите тест"));
    RichEdit1->setPlainText(questionTemplate().join(u'\n'));
}

bool TAddQuestion::isAdding() const {
    return m_adding;
}

// Keeps one append at a time: the button stays disabled until the answer comes back.
void TAddQuestion::setAdding(bool adding) {
    m_adding = adding;
    AddQuestionButton->setEnabled(!adding);
    AddState->setVisible(adding);
    if (adding)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TAddQuestion::AddQuestionClick() {
    if (isAdding() || teacherui::refusedToStudent(teacher::programFolder(), this))
        return;
    // Recorded before the task starts, so the answer knows which showing asked.
    m_askedIn = m_showing;
    setAdding(true);
    m_append.start(
        [folder = teacher::programFolder(), boxText = ComboBox1->currentText(), lines = editorLines()] {
            AppendAnswer answer;
            try {
                teacher::appendQuestionLines(folder, boxText, lines);
            } catch (...) {
                // The error becomes text inside the task; only the answer struct crosses back to
                // the window.
                answer.error = currentErrorText();
            }
            return answer;
        },
        [this](const AppendAnswer& answer) { showAppendAnswer(answer); });
}

void TAddQuestion::showAppendAnswer(const AppendAnswer& answer) {
    // The scope guard emits appendFinished after the message box closes, on the error path as well
    // as on success.
    setAdding(false);
    const auto finished = qScopeGuard([this] { emit appendFinished(); });
    // The teacher must learn whether the questions were added, also after closing the window.
    QWidget* parent = m_askedIn == m_showing && isVisible() ? this : TForm::mainForm();
    if (!answer.error.isEmpty()) {
        platform::showErrorReport(answer.error, parent);
        return;
    }
    const QString title = QApplication::applicationDisplayName();
    // An empty application display name falls back to "Brovinta" for the title.
    platform::showMessage({title.isEmpty() ? QStringLiteral("Brovinta") : title,
                           QStringLiteral("Вопрос(ы) добавлены в файл "), platform::MsgIcon::Information,
                           platform::MbOk},
                          parent);
}
