/*
 * Runs the teachers' table of tests: each row shows a test file's name, title, question count and
 * encoding, read by quiz::listCatalog off the window's thread. Rename, move and delete each hand a
 * change to start(), which runs it on m_work; finished() then asks the session to list the tests
 * again. The session's testsListed signal, followed while the window is visible, calls reload()
 * for a fresh reading that fills the table. m_working keeps one task at a time: a second change is
 * refused with a message, and a reading asked for meanwhile is remembered in m_readAgain.
 * Selection is kept by test number, held as UserRole data of each row's file item.
 */
#include "ManageTests.h"

#include "Announce.h"

#include "ConnectHandler.h"
#include "Look.h"
#include "MessageBox.h"
#include "PlatformErrors.h"
#include "Settings.h"
#include "TestingSession.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <utility>

TManageTests* ManageTests = nullptr;

namespace {

// Every button here is 25 pixels high; only its place and width vary.
QPushButton* button(QWidget* parent, const char* name, const QString& text, int x, int y, int width) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, width, 25);
    return b;
}

} // namespace

TManageTests::TManageTests(quiz::TestingSession& session, QWidget* parent)
    : TForm(QStringLiteral("ManageTests"), QStringLiteral("Тесты"), parent),
      m_testFolder(teacher::programFolder()), m_session(session) {
    setClientSize(560, 330);
    setBorder(Border::Dialog);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
    QWidget* c = client();
    c->setFont(look::tahoma(11));

    TestTable = new QTableWidget(0, 4, c);
    TestTable->setObjectName(QStringLiteral("TestTable"));
    TestTable->setGeometry(8, 8, 544, 214);
    TestTable->setAccessibleName(QStringLiteral("Тесты"));
    TestTable->setHorizontalHeaderLabels({QStringLiteral("Файл"), QStringLiteral("Название"),
                                          QStringLiteral("Вопросов"), QStringLiteral("Кодировка")});
    TestTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    TestTable->setSelectionMode(QAbstractItemView::SingleSelection);
    TestTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TestTable->verticalHeader()->hide();
    // Only the title column stretches; the other three keep the fixed widths set below.
    TestTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    TestTable->setColumnWidth(0, 90);
    TestTable->setColumnWidth(2, 70);
    TestTable->setColumnWidth(3, 100);

    look::placedLabel(c, "TitleLabel", QStringLiteral("Название:"), 8, 234, look::tahoma(11));
    TitleEdit = new QLineEdit(c);
    TitleEdit->setObjectName(QStringLiteral("TitleEdit"));
    TitleEdit->setGeometry(80, 230, 330, 21);
    TitleEdit->setAccessibleName(QStringLiteral("Название"));
    RenameButton = button(c, "RenameButton", QStringLiteral("Переименовать"), 418, 228, 134);
    MoveUpButton = button(c, "MoveUpButton", QStringLiteral("Вверх"), 8, 262, 100);
    MoveDownButton = button(c, "MoveDownButton", QStringLiteral("Вниз"), 114, 262, 100);
    DeleteButton = button(c, "DeleteButton", QStringLiteral("Удалить…"), 220, 262, 100);
    OpenButton = button(c, "OpenButton", QStringLiteral("Добавить вопросы…"), 392, 262, 160);
    OpenButton->setToolTip(QStringLiteral("Открыть тест в окне добавления вопросов"));
    ManageState = new QLabel(c);
    ManageState->setObjectName(QStringLiteral("ManageState"));
    ManageState->setGeometry(8, 294, 544, 30);
    ManageState->setWordWrap(true);

    platform::connectHandler(RenameButton, &QPushButton::clicked, this, &TManageTests::RenameButtonClick);
    platform::connectHandler(MoveUpButton, &QPushButton::clicked, this, &TManageTests::MoveUpButtonClick);
    platform::connectHandler(MoveDownButton, &QPushButton::clicked, this, &TManageTests::MoveDownButtonClick);
    platform::connectHandler(DeleteButton, &QPushButton::clicked, this, &TManageTests::DeleteButtonClick);
    platform::connectHandler(OpenButton, &QPushButton::clicked, this, &TManageTests::OpenButtonClick);
    platform::connectHandler(TitleEdit, &QLineEdit::returnPressed, this, &TManageTests::RenameButtonClick);
    platform::connectHandler(TestTable, &QTableWidget::itemSelectionChanged, this, [this] {
        const int row = TestTable->currentRow();
        // No selected row, or a row without a title item, empties the field.
        TitleEdit->setText(row >= 0 && TestTable->item(row, 1) ? TestTable->item(row, 1)->text() : QString());
    });
    // The table follows the session's list: what it holds is read from the files whenever the
    // session lists the tests (after a change here, an import, a generated test, a showing).
    platform::connectHandler(&m_session, &quiz::TestingSession::testsListed, this, [this] {
        // A hidden window ignores the list; FormShow relists the tests at its next showing.
        if (isVisible())
            reload();
    });
}

void TManageTests::FormShow() {
    // Another copy may have changed the tests meanwhile: the session lists them anew, and the
    // testing tab and this table follow.
    m_session.relistTests();
}

// Returns the test number stored in column 0's UserRole data, not the row index; -1 when no row is
// current.
int TManageTests::selectedTest() const {
    const int row = TestTable->currentRow();
    if (row < 0 || !TestTable->item(row, 0))
        return -1;
    return TestTable->item(row, 0)->data(Qt::UserRole).toInt();
}

// A number no row has leaves the selection as it is.
void TManageTests::selectTest(int number) {
    for (int row = 0; row < TestTable->rowCount(); ++row)
        if (TestTable->item(row, 0)->data(Qt::UserRole).toInt() == number) {
            TestTable->selectRow(row);
            return;
        }
}

void TManageTests::reload() {
    // The reading keeps the test selected now selected, by its number.
    start({}, selectedTest());
}

void TManageTests::setWorking(bool working) {
    m_working = working;
    // The open button stays enabled: it only emits a file name and changes nothing.
    for (QPushButton* b : {RenameButton, MoveUpButton, MoveDownButton, DeleteButton})
        b->setEnabled(!working);
    if (working)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TManageTests::start(std::function<void()> change, int select) {
    // One task at a time: a change asked for now is refused, and a reading is deferred to the end
    // of the running task.
    if (m_working) {
        // A reading asked for meanwhile follows once the work under way has ended.
        if (change)
            platform::showPlainMessage(QStringLiteral("Подождите: предыдущее изменение ещё выполняется."),
                                       this);
        else
            m_readAgain = true;
        return;
    }
    setWorking(true);
    platform::setLiveText(ManageState,
                          change ? QStringLiteral("Изменение…") : QStringLiteral("Чтение тестов…"));
    m_work.start(
        [folder = m_testFolder, change, select] {
            Outcome out;
            out.select = select;
            try {
                if (change) {
                    // Set before the call, so a change that throws still takes the change path in
                    // finished: the session relists and the error is shown.
                    out.changed = true;
                    change();
                }
            } catch (...) {
                out.error = currentErrorText();
            }
            if (change)
                return out; // the session's new list brings the reading
            try {
                // A listing that throws leaves entries empty, and the table is emptied with it.
                out.entries = quiz::listCatalog(folder);
            } catch (...) {
                out.error = currentErrorText();
            }
            return out;
        },
        [this](const Outcome& out) { finished(out); });
}

void TManageTests::finished(const Outcome& out) {
    // Cleared first so that a reload started from here, or by the relist below, starts a new task
    // instead of being deferred.
    setWorking(false);
    if (out.changed) {
        // The row to select after the reading, by the number it has then. The session lists the
        // tests anew, and the testing tab, the other teacher windows and this table follow.
        selectTest(out.select);
        // The relist brings its own reading, so a deferred one is dropped.
        m_readAgain = false;
        m_session.relistTests();
    } else {
        showEntries(out.entries, out.select);
        // Another window changed the tests while this work ran: the table reads them again.
        if (std::exchange(m_readAgain, false))
            reload();
        // Emitted only after a reading; a change emits nothing until the reading the relist starts
        // has ended.
        emit workFinished();
    }
    // The error is shown after the table is updated, so what is behind the report is already
    // current.
    if (!out.error.isEmpty())
        platform::showErrorReport(out.error, this);
}

void TManageTests::showEntries(const QList<quiz::CatalogEntry>& entries, int select) {
    // Rows beyond the new count are dropped and every remaining cell gets a new item.
    TestTable->setRowCount(int(entries.size()));
    QStringList problems;
    for (int row = 0; row < entries.size(); ++row) {
        const quiz::CatalogEntry& e = entries[row];
        auto* file = new QTableWidgetItem(e.fileName);
        file->setData(Qt::UserRole, e.number);
        TestTable->setItem(row, 0, file);
        TestTable->setItem(row, 1, new QTableWidgetItem(e.title));
        auto* count = new QTableWidgetItem(QString::number(e.questions));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        TestTable->setItem(row, 2, count);
        TestTable->setItem(row, 3, new QTableWidgetItem(e.encoding));
        if (!e.problem.isEmpty()) {
            file->setToolTip(e.problem);
            problems << QStringLiteral("%1: %2").arg(e.fileName, e.problem);
        }
    }
    // With no problems the text gives the count, "Тестов: 5"; otherwise each problem reads "file:
    // problem", joined by "; ".
    platform::setLiveText(ManageState, problems.isEmpty() ? QStringLiteral("Тестов: %1").arg(entries.size())
                                                          : problems.join(QStringLiteral("; ")));
    if (select >= 0)
        selectTest(select);
}

void TManageTests::RenameButtonClick() {
    const int number = selectedTest();
    // Spaces are collapsed and trimmed: "  New   test " becomes "New test"; only spaces gives an
    // empty title and the hint message.
    const QString title = TitleEdit->text().simplified();
    if (number < 0 || title.isEmpty()) {
        platform::showPlainMessage(QStringLiteral("Выберите тест и введите его новое название."), this);
        return;
    }
    // Renaming keeps the number, so the same test stays selected.
    start([folder = m_testFolder, number, title] { quiz::retitleTest(folder, number, title); }, number);
}

void TManageTests::MoveUpButtonClick() {
    const int number = selectedTest();
    // Number 0 has nothing above it; -1 means no selection.
    if (number <= 0)
        return;
    // The selection follows the moved test to its new number, one lower.
    start([folder = m_testFolder, number] { quiz::moveTest(folder, number, -1); }, number - 1);
}

void TManageTests::MoveDownButtonClick() {
    const int number = selectedTest();
    // The bottom row cannot move down: number 4 in a five-row table stops here.
    if (number < 0 || number + 1 >= TestTable->rowCount())
        return;
    start([folder = m_testFolder, number] { quiz::moveTest(folder, number, +1); }, number + 1);
}

void TManageTests::DeleteButtonClick() {
    const int number = selectedTest();
    if (number < 0)
        return;
    const QString title = TestTable->item(TestTable->currentRow(), 1)->text();
    const platform::MsgButton answer = platform::showMessage(
        {QStringLiteral("Brovinta"),
         QStringLiteral(
             "Удалить тест «%1» (Test_%2.tr)? Файл будет перенесён в папку deleted, следующие тесты "
             "получат номера на единицу меньше.")
             .arg(title)
             .arg(number),
         platform::MsgIcon::Question, platform::MbYes | platform::MbNo},
        this);
    if (answer != platform::MbYes)
        return;
    // The same number is selected again; by the confirmation's own wording the following tests
    // each get a number one lower, so the selection falls on the next test.
    start([folder = m_testFolder, number] { quiz::deleteTest(folder, number); }, number);
}

void TManageTests::OpenButtonClick() {
    const int number = selectedTest();
    // Only the file name leaves this window; which window opens it is decided by whoever follows
    // openRequested.
    if (number >= 0)
        emit openRequested(QStringLiteral("Test_%1.tr").arg(number));
}
