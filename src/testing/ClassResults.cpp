/*
 * Shows the test results found in the class results folder, with filters, per-question figures and
 * CSV export. reload starts a load of that folder on the work pool with a fresh cancel flag and
 * fresh progress counters, and a 100 ms timer shows the progress. When the watcher finishes,
 * showLoaded drops any result that is not from the latest load, refills the filter choices quietly
 * and hands the records to RecordModel in one reset. RecordFilter, a proxy over that model, keeps
 * the rows that match the group, test, date range and name; shownRecords reads the visible rows
 * through it for the question table and the export. Folder and file choices go through replaceable
 * choosers, and askForResultsFolder writes the chosen folder setting off the window's thread.
 */
#include "ClassResults.h"

#include "Announce.h"
#include "ConnectHandler.h"
#include "Look.h"
#include "MessageBox.h"
#include "PasswordStore.h"
#include "PlatformErrors.h"
#include "TextFile.h"
#include "WorkPool.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QAbstractTableModel>
#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

TClassResults* ClassResults = nullptr;

namespace classui {
namespace {

// Held in a function-local static built on first use, so setFolderChooser works whenever it is
// called, before or after the first choice.
FolderChooser& folderChooser() {
    static FolderChooser chooser;
    return chooser;
}
SaveFileChooser& saveFileChooser() {
    static SaveFileChooser chooser;
    return chooser;
}

// The view's column order; ColumnCount closes the list and sizes the header titles table.
enum Column { Student, Group, Test, Right, Percent, When, Host, ColumnCount };

// With no named student, the account is shown in brackets, or "неизвестен" when the account is
// empty too. Otherwise surname, given name and patronymic are joined with single spaces and empty
// parts are skipped, so a record with only a surname and a given name gives two words and no
// trailing space.
QString studentName(const quiz::ClassRecord& r) {
    if (!r.studentNamed)
        return r.account.isEmpty() ? QStringLiteral("неизвестен") : QStringLiteral("(%1)").arg(r.account);
    QStringList parts;
    for (int f : {quiz::Surname, quiz::GivenName, quiz::Patronymic})
        if (!r.student[size_t(f)].isEmpty())
            parts << r.student[size_t(f)];
    return parts.join(u' ');
}

} // namespace

// A chooser set by setFolderChooser replaces the system dialog; without one, the folder dialog
// opens at `current`. An empty result means the user cancelled.
QString chooseFolder(QWidget* parent, const QString& current) {
    if (folderChooser())
        return folderChooser()(parent, current);
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Папка результатов класса"), current);
}

// Same scheme as chooseFolder: an installed chooser first, otherwise the save dialog with a CSV
// filter. An empty path means cancelled.
QString chooseSaveFile(QWidget* parent) {
    if (saveFileChooser())
        return saveFileChooser()(parent);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить результаты"),
                                        QStringLiteral("результаты.csv"),
                                        QStringLiteral("Таблица CSV (*.csv)"));
}

void setFolderChooser(FolderChooser chooser) {
    folderChooser() = std::move(chooser);
}

void setSaveFileChooser(SaveFileChooser chooser) {
    saveFileChooser() = std::move(chooser);
}

// The current setting is read first so that the chooser opens there; if that read throws, the
// error is shown and no chooser opens.
void askForResultsFolder(QWidget* parent) {
    const QString program = teacher::programFolder();
    QString current;
    try {
        current = quiz::readResultsFolderSetting(program);
    } catch (const PlatformError& e) {
        platform::showErrorReport(e.message(), parent);
        return;
    }
    const QString chosen = chooseFolder(parent, current);
    // Cancelling the chooser leaves the setting untouched and shows nothing.
    if (chosen.isEmpty())
        return;
    // Another copy may hold the settings file's lock for seconds: the setting is written off this
    // thread, under a busy cursor, and the outcome shown when it is known.
    QObject* owner = parent ? static_cast<QObject*>(parent) : QCoreApplication::instance();
    auto* writing = new QFutureWatcher<QString>(owner);
    if (parent)
        parent->setCursor(Qt::BusyCursor);
    // Runs on the owner's thread once the write has ended. If the owner is destroyed first, the
    // connection goes with it and nothing is shown.
    QObject::connect(writing, &QFutureWatcher<QString>::finished, owner, [writing, parent, chosen] {
        // deleteLater rather than delete: the watcher is still emitting finished, and result()
        // below is read before the event loop deletes it.
        writing->deleteLater();
        if (parent)
            parent->unsetCursor();
        const QString error = writing->result();
        if (!error.isEmpty())
            platform::showErrorReport(error, parent);
        else
            platform::showPlainMessage(
                QStringLiteral("Результаты тестов будут собираться в папке\n%1").arg(chosen), parent);
    });
    // Every exception becomes its text, so the task always returns a value; an empty string means
    // the setting was written.
    writing->setFuture(QtConcurrent::run(platform::workPool(), [program, chosen] {
        try {
            quiz::writeResultsFolderSetting(program, chosen);
            return QString();
        } catch (...) {
            return currentErrorText();
        }
    }));
}

// The records and, per row, only the student's name as shown; every other cell is read from the
// record when asked for.
class RecordModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Names are built once per load, so sorting and filtering by student do not rebuild them;
    // m_names stays index-aligned with m_records. The reset brackets the swap so that the proxy
    // and the view drop their old rows.
    void setRecords(QList<quiz::ClassRecord> records) {
        beginResetModel();
        m_records = std::move(records);
        m_names.clear();
        m_names.reserve(m_records.size());
        for (const quiz::ClassRecord& r : std::as_const(m_records))
            m_names << studentName(r);
        endResetModel();
    }
    const quiz::ClassRecord& record(int row) const { return m_records.at(row); }
    const QString& name(int row) const { return m_names.at(row); }

    // A flat table: a valid parent has no children.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_records.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }

    // Answers three roles: DisplayRole text, UserRole sort keys (the proxy's sort role) and text
    // alignment. Every other role gets an empty QVariant.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() ||
            (role != Qt::DisplayRole && role != Qt::UserRole && role != Qt::TextAlignmentRole))
            return {};
        const quiz::ClassRecord& r = m_records.at(index.row());
        const int column = index.column();
        // Right and Percent are right-aligned; the other columns take the view's default.
        if (role == Qt::TextAlignmentRole)
            return column == Right || column == Percent ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                        : QVariant();
        // For UserRole, Right, Percent and When return a raw number or date, so the column sorts
        // by value. As text, "10 из 12" would sort before "9 из 10". The other columns return the
        // same text for both roles.
        const bool sortKey = role == Qt::UserRole;
        switch (column) {
        case Student:
            return m_names.at(index.row());
        case Group:
            return r.student[quiz::Group];
        case Test:
            return r.testTitle;
        case Right:
            if (sortKey)
                return r.rightCount;
            return QStringLiteral("%1 из %2").arg(r.rightCount).arg(r.questionCount);
        case Percent:
            if (sortKey)
                return quiz::percentRight(r);
            // One decimal place, written in the current locale's notation.
            return QLocale().toString(quiz::percentRight(r), 'f', 1);
        case When:
            if (sortKey)
                return r.finished;
            return r.finished.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        case Host:
            return r.host;
        }
        // Reached only for a column outside the Column list.
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        // Titles follow the order of the Column enum.
        static const char16_t* const titles[ColumnCount] = {
            u"Студент", u"Группа", u"Тест", u"Верно", u"Процент", u"Дата и время", u"Компьютер"};
        return QString::fromUtf16(titles[section]);
    }

private:
    QList<quiz::ClassRecord> m_records;
    QStringList m_names;
};

class RecordFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Set by filtersChanged; a change takes effect only after apply.
    QString group, test, name; // empty: any
    QDate from, to;            // invalid: open

    // Re-runs filterAcceptsRow over every source row with the fields as they now stand.
    void apply() { invalidateFilter(); }

protected:
    // `row` is a source row, and the cast holds because the constructor sets a RecordModel as the
    // source. Each test applies only when its field is set. Only the finishing day is compared, so
    // `to` includes that whole day. The name is a case-insensitive substring of the shown name or
    // of the account, so "иван" finds "Иванов Пётр".
    bool filterAcceptsRow(int row, const QModelIndex&) const override {
        const auto* model = static_cast<const RecordModel*>(sourceModel());
        const quiz::ClassRecord& r = model->record(row);
        if (!group.isEmpty() && r.student[quiz::Group] != group)
            return false;
        if (!test.isEmpty() && r.testTitle != test)
            return false;
        const QDate day = r.finished.date();
        if ((from.isValid() && day < from) || (to.isValid() && day > to))
            return false;
        return name.isEmpty() || model->name(row).contains(name, Qt::CaseInsensitive) ||
               r.account.contains(name, Qt::CaseInsensitive);
    }
};

} // namespace classui

namespace {

// First entry of both filter lists: index 0 means no filter, and its text is never compared with
// records.
const QString kAll = QStringLiteral("(все)");

// A caption that a screen reader reads as the label of `control`.
QLabel* caption(const QString& text, QWidget* parent, QWidget* control) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(control);
    return l;
}

} // namespace

// Builds the filter row, the action row, the sortable results table and the two detail tabs in one
// sizeable column, then wires every control. Loading starts only when the window is shown.
TClassResults::TClassResults(QWidget* parent)
    : TForm(QStringLiteral("ClassResults"), QStringLiteral("Результаты класса"), parent) {
    setClientSize(900, 600);
    setBorder(Border::Sizeable);
    setPosition(Position::MainFormCenter);
    QWidget* c = client();
    c->setFont(look::tahoma(11));

    GroupFilter = new QComboBox(c);
    GroupFilter->setObjectName(QStringLiteral("GroupFilter"));
    GroupFilter->setAccessibleName(QStringLiteral("Группа"));
    GroupFilter->setMinimumContentsLength(10);
    TestFilter = new QComboBox(c);
    TestFilter->setObjectName(QStringLiteral("TestFilter"));
    TestFilter->setAccessibleName(QStringLiteral("Тест"));
    TestFilter->setMinimumContentsLength(22);
    TestFilter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    DateFrom = new QDateEdit(c);
    DateFrom->setObjectName(QStringLiteral("DateFrom"));
    DateFrom->setAccessibleName(QStringLiteral("Дата с"));
    DateFrom->setCalendarPopup(true);
    DateFrom->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DateTo = new QDateEdit(c);
    DateTo->setObjectName(QStringLiteral("DateTo"));
    DateTo->setAccessibleName(QStringLiteral("Дата по"));
    DateTo->setCalendarPopup(true);
    DateTo->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    NameFilter = new QLineEdit(c);
    NameFilter->setObjectName(QStringLiteral("NameFilter"));
    NameFilter->setAccessibleName(QStringLiteral("Имя"));
    NameFilter->setPlaceholderText(QStringLiteral("фамилия или логин"));
    NameFilter->setClearButtonEnabled(true);

    RefreshButton = new QPushButton(QStringLiteral("Обновить"), c);
    RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
    ExportButton = new QPushButton(QStringLiteral("Сохранить в CSV…"), c);
    ExportButton->setObjectName(QStringLiteral("ExportButton"));
    LoadState = new QLabel(c);
    LoadState->setObjectName(QStringLiteral("LoadState"));

    m_model = new classui::RecordModel(this);
    m_filter = new classui::RecordFilter(this);
    m_filter->setSourceModel(m_model);
    // The view sorts by the model's UserRole keys, not by the displayed text.
    m_filter->setSortRole(Qt::UserRole);
    ResultsTable = new QTableView(c);
    ResultsTable->setObjectName(QStringLiteral("ResultsTable"));
    ResultsTable->setAccessibleName(QStringLiteral("Результаты"));
    ResultsTable->setModel(m_filter);
    ResultsTable->setSortingEnabled(true);
    // Newest results first on opening.
    ResultsTable->sortByColumn(classui::When, Qt::DescendingOrder);
    ResultsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    ResultsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResultsTable->verticalHeader()->hide();
    // Row height follows the font, plus 6 pixels of padding.
    ResultsTable->verticalHeader()->setDefaultSectionSize(ResultsTable->fontMetrics().height() + 6);
    ResultsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ResultsTable->horizontalHeader()->setStretchLastSection(true);
    // Widths for the first six columns only; the seventh, Host, stretches to the right edge.
    const int widths[] = {230, 80, 200, 70, 70, 120};
    for (int i = 0; i < 6; ++i)
        ResultsTable->setColumnWidth(i, widths[i]);

    // Four columns; updateQuestions fills the rows, and only when a single test is chosen.
    QuestionTable = new QTableWidget(0, 4, c);
    QuestionTable->setObjectName(QStringLiteral("QuestionTable"));
    QuestionTable->setAccessibleName(QStringLiteral("По вопросам выбранного теста"));
    QuestionTable->setHorizontalHeaderLabels({QStringLiteral("Вопрос в файле"), QStringLiteral("Ответов"),
                                              QStringLiteral("Верно, %"),
                                              QStringLiteral("Чаще всего выбран неверный вариант")});
    QuestionTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QuestionTable->verticalHeader()->hide();
    QuestionTable->horizontalHeader()->setStretchLastSection(true);
    QuestionTable->setColumnWidth(0, 120);
    QuestionTable->setColumnWidth(2, 90);
    ProblemList = new QTableWidget(0, 2, c);
    ProblemList->setObjectName(QStringLiteral("ProblemList"));
    ProblemList->setAccessibleName(QStringLiteral("Нечитаемые файлы"));
    ProblemList->setHorizontalHeaderLabels({QStringLiteral("Файл"), QStringLiteral("Причина")});
    ProblemList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProblemList->verticalHeader()->hide();
    ProblemList->horizontalHeader()->setStretchLastSection(true);
    ProblemList->setColumnWidth(0, 320);

    auto* tabs = new QTabWidget(c);
    tabs->setObjectName(QStringLiteral("ClassTabs"));
    tabs->setAccessibleName(QStringLiteral("Подробности"));
    tabs->addTab(QuestionTable, QStringLiteral("По вопросам выбранного теста"));
    tabs->addTab(ProblemList, QStringLiteral("Нечитаемые файлы"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(caption(QStringLiteral("Группа:"), c, GroupFilter));
    filters->addWidget(GroupFilter);
    filters->addWidget(caption(QStringLiteral("Тест:"), c, TestFilter));
    filters->addWidget(TestFilter, 1);
    filters->addWidget(caption(QStringLiteral("С:"), c, DateFrom));
    filters->addWidget(DateFrom);
    filters->addWidget(caption(QStringLiteral("по:"), c, DateTo));
    filters->addWidget(DateTo);
    filters->addWidget(caption(QStringLiteral("Имя:"), c, NameFilter));
    filters->addWidget(NameFilter, 1);
    auto* actions = new QHBoxLayout;
    actions->addWidget(LoadState, 1);
    actions->addWidget(RefreshButton);
    actions->addWidget(ExportButton);
    auto* column = new QVBoxLayout(c);
    column->addLayout(filters);
    column->addLayout(actions);
    column->addWidget(ResultsTable, 3);
    column->addWidget(tabs, 2);

    // Polls the shared progress counters every 100 ms; updateState stops the timer once the
    // watcher no longer runs.
    m_progress = new QTimer(this);
    m_progress->setInterval(100);
    platform::connectHandler(m_progress, &QTimer::timeout, this, &TClassResults::updateState);
    platform::connectHandler(&m_watcher, &QFutureWatcher<Loaded>::finished, this, &TClassResults::showLoaded);
    // Refresh reloads the folder of the last finished load. While m_folder is empty, the loader
    // reads the setting again.
    platform::connectHandler(RefreshButton, &QPushButton::clicked, this, [this] { reload(m_folder); });
    platform::connectHandler(ExportButton, &QPushButton::clicked, this, &TClassResults::ExportButtonClick);
    // Every filter control re-applies all filters at once through filtersChanged.
    for (QComboBox* box : {GroupFilter, TestFilter})
        connect(box, &QComboBox::currentIndexChanged, this, &TClassResults::filtersChanged);
    for (QDateEdit* edit : {DateFrom, DateTo})
        connect(edit, &QDateEdit::dateChanged, this, &TClassResults::filtersChanged);
    connect(NameFilter, &QLineEdit::textChanged, this, &TClassResults::filtersChanged);
}

// A load still running is told to stop; it finishes on its own and its result goes nowhere.
TClassResults::~TClassResults() {
    if (m_cancel)
        *m_cancel = true;
}

bool TClassResults::isLoading() const {
    // True from setFuture in reload until the load's task ends.
    return m_watcher.isRunning();
}

void TClassResults::FormShow() {
    // Each showing starts a fresh load, so results written while the window was closed appear.
    reload();
}

void TClassResults::hideEvent(QHideEvent* event) {
    TForm::hideEvent(event);
    // Hiding asks the load in flight to stop. Its finished signal still reaches showLoaded, which
    // checks only the generation.
    if (m_cancel)
        *m_cancel = true;
}

void TClassResults::reload(const QString& folder) {
    // The old load's flag is set so that it stops early. New flag and counter objects follow, so
    // the old task, which holds its own shared_ptr copies, never touches the new load's progress.
    if (m_cancel)
        *m_cancel = true;
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_done = std::make_shared<std::atomic_int>(0);
    m_total = std::make_shared<std::atomic_int>(0);
    // Each load is stamped with a generation, and showLoaded discards any result whose stamp is
    // not the latest. Two quick refreshes give 4 and 5, and only 5's result is shown.
    const quint64 generation = ++m_generation;
    m_watcher.setFuture(
        QtConcurrent::run(platform::workPool(), [generation, folder, programFolder = teacher::programFolder(),
                                                 cancel = m_cancel, done = m_done, total = m_total] {
            Loaded loaded;
            loaded.generation = generation;
            loaded.folder = folder;
            try {
                // An empty folder means the setting is read inside the task, so a slow settings
                // file does not hold up the window.
                if (loaded.folder.isEmpty())
                    loaded.folder = quiz::readResultsFolderSetting(programFolder);
            } catch (const PlatformError& e) {
                loaded.error = e.message();
                return loaded;
            }
            // No folder is set: an empty result comes back, and updateState then reports that no
            // folder is given.
            if (loaded.folder.isEmpty())
                return loaded;
            // The progress callback stores into atomics that updateState reads on the window's
            // thread.
            loaded.results = quiz::loadClassFolder(loaded.folder, cancel.get(), [done, total](int d, int t) {
                *done = d;
                *total = t;
            });
            return loaded;
        }));
    // Shows the loading text at once rather than after the first 100 ms tick.
    m_progress->start();
    updateState();
    platform::announceChange(LoadState);
}

void TClassResults::updateState() {
    // While loading, only the counters are shown, without the live announcement used for the final
    // text.
    if (isLoading()) {
        LoadState->setText(QStringLiteral("Загрузка… %1 из %2").arg(m_done->load()).arg(m_total->load()));
        return;
    }
    m_progress->stop();
    // m_folder comes from the last accepted result, so before any load ends this text is shown.
    if (m_folder.isEmpty()) {
        platform::setLiveText(LoadState, QStringLiteral("Папка результатов класса не задана."));
        return;
    }
    platform::setLiveText(LoadState, QStringLiteral("Записей: %1, показано: %2, нечитаемых файлов: %3")
                                         .arg(m_model->rowCount())
                                         .arg(m_filter->rowCount())
                                         .arg(m_problems));
}

void TClassResults::showLoaded() {
    Loaded loaded = m_watcher.result();
    // A result from a superseded reload is dropped whole, and the filters and table keep the newer
    // state.
    if (loaded.generation != m_generation)
        return;
    m_folder = loaded.folder;
    // An error is reported, but the rest still runs: the table is refilled with the empty result
    // and the filter choices are reset.
    if (!loaded.error.isEmpty())
        platform::showErrorReport(loaded.error, this);

    // Filter choices first, quietly; the model is filled once.
    QSet<QString> groups, tests;
    QDate first, last;
    for (const quiz::ClassRecord& r : std::as_const(loaded.results.records)) {
        groups.insert(r.student[quiz::Group]);
        tests.insert(r.testTitle);
        const QDate d = r.finished.date();
        if (!first.isValid() || d < first)
            first = d;
        if (!last.isValid() || d > last)
            last = d;
    }
    const auto fill = [](QComboBox* box, const QSet<QString>& values) {
        // A real choice (index above 0) is remembered. If it is gone after the refill, findText
        // gives -1 and qMax turns that into 0, the "(все)" entry.
        const QString keep = box->currentIndex() > 0 ? box->currentText() : QString();
        QStringList sorted(values.begin(), values.end());
        // Records without a group or title would add an empty entry; those are not offered.
        sorted.removeAll(QString());
        // Sorted by locale-aware comparison, so Cyrillic names follow the user's collation rather
        // than code points.
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
        box->clear();
        box->addItem(kAll);
        box->addItems(sorted);
        box->setCurrentIndex(qMax(0, box->findText(keep)));
    };
    // Signals are blocked so that refilling does not run filtersChanged once per change against
    // the old records; filtersChanged runs once, after setRecords.
    for (QObject* o : std::initializer_list<QObject*>{GroupFilter, TestFilter, DateFrom, DateTo})
        o->blockSignals(true);
    fill(GroupFilter, groups);
    fill(TestFilter, tests);
    const QDate today = QDate::currentDate();
    DateFrom->setDate(first.isValid() ? first : today);
    // The range runs from the oldest record's day to the newest one or to today, whichever is
    // later. With no records, both ends are today.
    DateTo->setDate(last.isValid() ? qMax(last, today) : today);
    for (QObject* o : std::initializer_list<QObject*>{GroupFilter, TestFilter, DateFrom, DateTo})
        o->blockSignals(false);

    // Moved in: loaded is not read for records after this.
    m_model->setRecords(std::move(loaded.results.records));
    m_problems = int(loaded.results.problems.size());
    // Unreadable files go to their own tab, one row per file with its reason.
    ProblemList->setRowCount(m_problems);
    for (int i = 0; i < m_problems; ++i) {
        ProblemList->setItem(i, 0, new QTableWidgetItem(loaded.results.problems[i].file));
        ProblemList->setItem(i, 1, new QTableWidgetItem(loaded.results.problems[i].reason));
    }
    // Applies the filters to the new records and updates the question table and the status line.
    filtersChanged();
    emit loadFinished();
}

void TClassResults::filtersChanged() {
    // Index 0 is "(все)", which becomes an empty field, meaning any.
    m_filter->group = GroupFilter->currentIndex() > 0 ? GroupFilter->currentText() : QString();
    m_filter->test = TestFilter->currentIndex() > 0 ? TestFilter->currentText() : QString();
    m_filter->from = DateFrom->date();
    m_filter->to = DateTo->date();
    // Surrounding spaces are ignored, and an all-space entry filters nothing.
    m_filter->name = NameFilter->text().trimmed();
    m_filter->apply();
    // The question table and the status line follow each filter change.
    updateQuestions();
    updateState();
}

// The visible rows in the view's filtered and sorted order, each mapped through the proxy to its
// source record.
QList<quiz::ClassRecord> TClassResults::shownRecords() const {
    QList<quiz::ClassRecord> shown;
    shown.reserve(m_filter->rowCount());
    for (int row = 0; row < m_filter->rowCount(); ++row)
        shown << m_model->record(m_filter->mapToSource(m_filter->index(row, 0)).row());
    return shown;
}

void TClassResults::updateQuestions() {
    // Cleared first, so the table is empty whenever no single test is chosen.
    QuestionTable->setRowCount(0);
    if (m_filter->test.isEmpty())
        return;
    // Only the records of the one test chosen; a question's index means nothing across tests.
    const QList<quiz::QuestionStats> stats = quiz::questionStats(shownRecords());
    QuestionTable->setRowCount(int(stats.size()));
    const QLocale locale;
    for (int i = 0; i < stats.size(); ++i) {
        const quiz::QuestionStats& s = stats[i];
        const auto cell = [&](int column, const QString& text) {
            QuestionTable->setItem(i, column, new QTableWidgetItem(text));
        };
        // Question indexes are 0-based in the statistics and shown from 1.
        cell(0, QString::number(s.index + 1));
        cell(1, QString::number(s.shown));
        // Share of answers that were right, or 0 for a question never shown, which avoids a
        // division by zero: 7 right of 8 shown gives 87.5.
        cell(2, locale.toString(s.shown ? 100.0 * s.right / s.shown : 0.0, 'f', 1));
        // A commonWrong of 0 is shown as a dash; otherwise the variant is shown with how often it
        // was chosen.
        cell(3, s.commonWrong
                    ? QStringLiteral("%1 (выбран %2 раз)").arg(s.commonWrong).arg(s.commonWrongCount)
                    : QStringLiteral("—"));
    }
}

// Writes the visible rows as CSV. On a PlatformError it shows the message and returns false; other
// exceptions propagate to the caller.
bool TClassResults::exportTo(const QString& path) {
    try {
        textfile::writeBytes(path, quiz::classCsv(shownRecords()));
        return true;
    } catch (const PlatformError& e) {
        platform::showErrorReport(e.message(), this);
        return false;
    }
}

void TClassResults::ExportButtonClick() {
    const QString path = classui::chooseSaveFile(this);
    // An empty path means the dialog was cancelled, and nothing is written.
    if (!path.isEmpty())
        exportTo(path);
}
