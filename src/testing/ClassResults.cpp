#include "ClassResults.h"

#include "ClassChecks.h"
#include "ClassDelivery.h"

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
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

TClassResults* ClassResults = nullptr;

namespace classui {
namespace {

FolderChooser& folderChooser() {
    static FolderChooser chooser;
    return chooser;
}
SaveFileChooser& saveFileChooser() {
    static SaveFileChooser chooser;
    return chooser;
}

// The window speaks Russian whatever the system's locale: its numbers have a decimal comma, as
// in the spreadsheet file.
const QLocale& russianNumbers() {
    static const QLocale russian(QLocale::Russian, QLocale::Russia);
    return russian;
}

enum Column { Student, Account, Group, Test, Right, Percent, When, Host, Check, ColumnCount };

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

QString chooseFolder(QWidget* parent, const QString& current) {
    if (folderChooser())
        return folderChooser()(parent, current);
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Папка результатов класса"), current);
}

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
    if (chosen.isEmpty())
        return;
    // Another copy may hold the settings file's lock for seconds: the setting is written off this
    // thread, under a busy cursor, and the outcome shown when it is known.
    QObject* owner = parent ? static_cast<QObject*>(parent) : QCoreApplication::instance();
    auto* writing = new QFutureWatcher<QString>(owner);
    if (parent)
        parent->setCursor(Qt::BusyCursor);
    QObject::connect(writing, &QFutureWatcher<QString>::finished, owner, [writing, parent, chosen] {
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

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_records.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::UserRole &&
                                 role != Qt::TextAlignmentRole && role != Qt::ToolTipRole))
            return {};
        const quiz::ClassRecord& r = m_records.at(index.row());
        const int column = index.column();
        if (role == Qt::ToolTipRole) {
            if (column != Check || r.remarks.isEmpty())
                return {};
            QStringList lines;
            for (const quiz::RecordRemark& remark : r.remarks)
                lines << remark.text;
            return lines.join(u'\n');
        }
        if (role == Qt::TextAlignmentRole)
            return column == Right || column == Percent ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                        : QVariant();
        const bool sortKey = role == Qt::UserRole;
        switch (column) {
        case Student:
            return m_names.at(index.row());
        case Account:
            return r.account;
        case Check:
            if (sortKey)
                return int(r.remarks.size());
            return r.remarks.isEmpty() ? QString() : quiz::remarksText(r);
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
            return russianNumbers().toString(quiz::percentRight(r), 'f', 1);
        case When:
            if (sortKey)
                return r.finished;
            return r.finished.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        case Host:
            return r.host;
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        static const char16_t* const titles[ColumnCount] = {u"Студент",      u"Учетная запись", u"Группа",
                                                            u"Тест",         u"Верно",          u"Процент",
                                                            u"Дата и время", u"Компьютер",      u"Проверка"};
        return QString::fromUtf16(titles[section]);
    }

private:
    QList<quiz::ClassRecord> m_records;
    QStringList m_names;
};

class RecordFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    QString group, name;       // empty: any
    QString testFile, testSha; // both empty: any test
    bool remarksOnly = false;
    QDate from, to; // invalid: open

    void apply() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override {
        const auto* model = static_cast<const RecordModel*>(sourceModel());
        const quiz::ClassRecord& r = model->record(row);
        if (!group.isEmpty() && r.student[quiz::Group] != group)
            return false;
        if (!testSha.isEmpty() && (r.testSha256 != testSha || r.testFile != testFile))
            return false;
        if (remarksOnly && r.remarks.isEmpty())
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

const QString kAll = QStringLiteral("(все)");

// One entry per test file and version, named by title and file; versions of one title and file
// are told apart by the start of their hash. The chosen entry stays chosen when it is still there.
void fillTests(QComboBox* box, const QMap<std::pair<QString, QString>, QString>& tests) {
    const QVariant keep = box->currentData();
    QHash<std::pair<QString, QString>, int> versions; // (title, file) -> how many hashes
    for (auto it = tests.cbegin(); it != tests.cend(); ++it)
        ++versions[{it.value(), it.key().first}];
    QList<std::pair<QString, QStringList>> entries;
    for (auto it = tests.cbegin(); it != tests.cend(); ++it) {
        QString text = QStringLiteral("%1 (%2)").arg(it.value(), it.key().first);
        if (versions.value({it.value(), it.key().first}) > 1)
            text =
                QStringLiteral("%1 (%2, версия %3)").arg(it.value(), it.key().first, it.key().second.left(8));
        entries.append({text, QStringList{it.key().first, it.key().second}});
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
    box->clear();
    box->addItem(kAll);
    for (const auto& [text, key] : entries)
        box->addItem(text, key);
    box->setCurrentIndex(qMax(0, box->findData(keep)));
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    return l;
}

} // namespace

TClassResults::TClassResults(QWidget* parent)
    : TForm(QStringLiteral("ClassResults"), QStringLiteral("Результаты класса"), parent) {
    setClientSize(1000, 720);
    setBorder(Border::Sizeable);
    setPosition(Position::MainFormCenter);
    QWidget* c = client();
    c->setFont(look::tahoma(11));

    GroupFilter = new QComboBox(c);
    GroupFilter->setObjectName(QStringLiteral("GroupFilter"));
    GroupFilter->setMinimumContentsLength(10);
    TestFilter = new QComboBox(c);
    TestFilter->setObjectName(QStringLiteral("TestFilter"));
    TestFilter->setMinimumContentsLength(22);
    TestFilter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    DateFrom = new QDateEdit(c);
    DateFrom->setObjectName(QStringLiteral("DateFrom"));
    DateFrom->setCalendarPopup(true);
    DateFrom->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DateTo = new QDateEdit(c);
    DateTo->setObjectName(QStringLiteral("DateTo"));
    DateTo->setCalendarPopup(true);
    DateTo->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    NameFilter = new QLineEdit(c);
    NameFilter->setObjectName(QStringLiteral("NameFilter"));
    NameFilter->setPlaceholderText(QStringLiteral("фамилия или логин"));
    NameFilter->setClearButtonEnabled(true);
    RemarksOnly = new QCheckBox(QStringLiteral("Только с замечаниями"), c);
    RemarksOnly->setObjectName(QStringLiteral("RemarksOnly"));

    RefreshButton = new QPushButton(QStringLiteral("Обновить"), c);
    RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
    ExportButton = new QPushButton(QStringLiteral("Сохранить в CSV…"), c);
    ExportButton->setObjectName(QStringLiteral("ExportButton"));
    LoadState = new QLabel(c);
    LoadState->setObjectName(QStringLiteral("LoadState"));
    FolderState = new QLabel(c);
    FolderState->setObjectName(QStringLiteral("FolderState"));
    FolderState->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_model = new classui::RecordModel(this);
    m_filter = new classui::RecordFilter(this);
    m_filter->setSourceModel(m_model);
    m_filter->setSortRole(Qt::UserRole);
    ResultsTable = new QTableView(c);
    ResultsTable->setObjectName(QStringLiteral("ResultsTable"));
    ResultsTable->setModel(m_filter);
    ResultsTable->setSortingEnabled(true);
    ResultsTable->sortByColumn(classui::When, Qt::DescendingOrder);
    ResultsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    ResultsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResultsTable->verticalHeader()->hide();
    ResultsTable->verticalHeader()->setDefaultSectionSize(ResultsTable->fontMetrics().height() + 6);
    ResultsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ResultsTable->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {190, 110, 70, 170, 60, 60, 110, 80};
    for (int i = 0; i < 8; ++i)
        ResultsTable->setColumnWidth(i, widths[i]);

    QuestionTable = new QTableWidget(0, 5, c);
    QuestionTable->setObjectName(QStringLiteral("QuestionTable"));
    QuestionTable->setHorizontalHeaderLabels({QStringLiteral("Вопрос"), QStringLiteral("Верно"),
                                              QStringLiteral("Вариант 1"), QStringLiteral("Вариант 2"),
                                              QStringLiteral("Вариант 3")});
    QuestionTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QuestionTable->setWordWrap(false);
    QuestionTable->verticalHeader()->hide();
    QuestionTable->verticalHeader()->setDefaultSectionSize(QuestionTable->fontMetrics().height() + 6);
    QuestionTable->horizontalHeader()->setStretchLastSection(true);
    QuestionTable->setColumnWidth(0, 260);
    QuestionTable->setColumnWidth(1, 120);
    QuestionTable->setColumnWidth(2, 190);
    QuestionTable->setColumnWidth(3, 190);
    ProblemList = new QTableWidget(0, 2, c);
    ProblemList->setObjectName(QStringLiteral("ProblemList"));
    ProblemList->setHorizontalHeaderLabels({QStringLiteral("Файл"), QStringLiteral("Причина")});
    ProblemList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProblemList->verticalHeader()->hide();
    ProblemList->horizontalHeader()->setStretchLastSection(true);
    ProblemList->setColumnWidth(0, 320);

    RemarkList = new QListWidget(c);
    RemarkList->setObjectName(QStringLiteral("RemarkList"));
    RemarkList->setWordWrap(true);

    auto* tabs = new QTabWidget(c);
    tabs->setObjectName(QStringLiteral("ClassTabs"));
    tabs->addTab(QuestionTable, QStringLiteral("По вопросам выбранного теста"));
    tabs->addTab(RemarkList, QStringLiteral("Проверка выбранной записи"));
    tabs->addTab(ProblemList, QStringLiteral("Нечитаемые файлы"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(caption(QStringLiteral("Группа:"), c));
    filters->addWidget(GroupFilter);
    filters->addWidget(caption(QStringLiteral("Тест:"), c));
    filters->addWidget(TestFilter, 1);
    filters->addWidget(caption(QStringLiteral("С:"), c));
    filters->addWidget(DateFrom);
    filters->addWidget(caption(QStringLiteral("по:"), c));
    filters->addWidget(DateTo);
    filters->addWidget(caption(QStringLiteral("Имя:"), c));
    filters->addWidget(NameFilter, 1);
    auto* actions = new QHBoxLayout;
    actions->addWidget(RemarksOnly);
    actions->addWidget(LoadState, 1);
    actions->addWidget(RefreshButton);
    actions->addWidget(ExportButton);
    auto* column = new QVBoxLayout(c);
    column->addWidget(FolderState);
    column->addLayout(filters);
    column->addLayout(actions);
    // The figures per question take half the height: a test's dozen questions show without scrolling.
    auto* split = new QSplitter(Qt::Vertical, c);
    split->setObjectName(QStringLiteral("ClassSplit"));
    split->setChildrenCollapsible(false);
    split->addWidget(ResultsTable);
    split->addWidget(tabs);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    column->addWidget(split, 1);

    m_progress = new QTimer(this);
    m_progress->setInterval(100);
    platform::connectHandler(m_progress, &QTimer::timeout, this, &TClassResults::updateState);
    platform::connectHandler(&m_watcher, &QFutureWatcher<Loaded>::finished, this, &TClassResults::showLoaded);
    platform::connectHandler(RefreshButton, &QPushButton::clicked, this, [this] { reload(m_folder); });
    platform::connectHandler(ExportButton, &QPushButton::clicked, this, &TClassResults::ExportButtonClick);
    for (QComboBox* box : {GroupFilter, TestFilter})
        connect(box, &QComboBox::currentIndexChanged, this, &TClassResults::filtersChanged);
    for (QDateEdit* edit : {DateFrom, DateTo})
        connect(edit, &QDateEdit::dateChanged, this, &TClassResults::filtersChanged);
    connect(NameFilter, &QLineEdit::textChanged, this, &TClassResults::filtersChanged);
    connect(RemarksOnly, &QCheckBox::toggled, this, &TClassResults::filtersChanged);
    connect(ResultsTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TClassResults::showRemarks);
    platform::connectHandler(ResultsTable, &QTableView::doubleClicked, this, &TClassResults::showRun);
}

// A load still running is told to stop; it finishes on its own and its result goes nowhere.
TClassResults::~TClassResults() {
    if (m_cancel)
        *m_cancel = true;
}

bool TClassResults::isLoading() const {
    return m_watcher.isRunning();
}

void TClassResults::FormShow() {
    reload();
}

void TClassResults::hideEvent(QHideEvent* event) {
    TForm::hideEvent(event);
    if (m_cancel)
        *m_cancel = true;
}

void TClassResults::reload(const QString& folder) {
    if (m_cancel)
        *m_cancel = true;
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_done = std::make_shared<std::atomic_int>(0);
    m_total = std::make_shared<std::atomic_int>(0);
    const quint64 generation = ++m_generation;
    m_watcher.setFuture(
        QtConcurrent::run(platform::workPool(), [generation, folder, programFolder = teacher::programFolder(),
                                                 outbox = quiz::ClassDelivery::outbox(), cancel = m_cancel,
                                                 done = m_done, total = m_total] {
            Loaded loaded;
            loaded.generation = generation;
            loaded.folder = folder;
            loaded.waiting = quiz::waitingRecords(outbox);
            try {
                if (loaded.folder.isEmpty())
                    loaded.folder = quiz::readResultsFolderSetting(programFolder);
            } catch (const PlatformError& e) {
                loaded.error = e.message();
                return loaded;
            }
            if (loaded.folder.isEmpty())
                return loaded;
            loaded.results = quiz::loadClassFolder(loaded.folder, cancel.get(), [done, total](int d, int t) {
                *done = d;
                *total = t;
            });
            auto versions =
                std::make_shared<quiz::TestVersions>(quiz::loadTestVersions(programFolder, cancel.get()));
            quiz::checkRecords(loaded.results.records, *versions);
            loaded.versions = std::move(versions);
            return loaded;
        }));
    m_progress->start();
    updateState();
}

void TClassResults::updateState() {
    if (isLoading()) {
        LoadState->setText(QStringLiteral("Загрузка… %1 из %2").arg(m_done->load()).arg(m_total->load()));
        return;
    }
    m_progress->stop();
    if (m_folder.isEmpty()) {
        LoadState->setText(QStringLiteral("Папка результатов класса не задана."));
        return;
    }
    LoadState->setText(QStringLiteral("Записей: %1, показано: %2, с замечаниями: %3, нечитаемых файлов: %4")
                           .arg(m_model->rowCount())
                           .arg(m_filter->rowCount())
                           .arg(m_remarked)
                           .arg(m_problems));
}

void TClassResults::showLoaded() {
    Loaded loaded = m_watcher.result();
    if (loaded.generation != m_generation)
        return;
    m_folder = loaded.folder;
    FolderState->setText(
        QStringLiteral("Папка результатов: %1. С этого компьютера ждут отправки: %2")
            .arg(m_folder.isEmpty() ? QStringLiteral("не задана") : QDir::toNativeSeparators(m_folder),
                 QString::number(loaded.waiting)));
    if (!loaded.error.isEmpty())
        platform::showErrorReport(loaded.error, this);

    // Filter choices first, quietly; the model is filled once.
    QSet<QString> groups;
    // A test is its file and its bytes: two tests of one title are two entries.
    QMap<std::pair<QString, QString>, QString> tests; // (file, SHA-256) -> title
    QDate first, last;
    for (const quiz::ClassRecord& r : std::as_const(loaded.results.records)) {
        groups.insert(r.student[quiz::Group]);
        tests.insert({r.testFile, r.testSha256}, r.testTitle);
        const QDate d = r.finished.date();
        if (!first.isValid() || d < first)
            first = d;
        if (!last.isValid() || d > last)
            last = d;
    }
    const auto fill = [](QComboBox* box, const QSet<QString>& values) {
        const QString keep = box->currentIndex() > 0 ? box->currentText() : QString();
        QStringList sorted(values.begin(), values.end());
        sorted.removeAll(QString());
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
        box->clear();
        box->addItem(kAll);
        box->addItems(sorted);
        box->setCurrentIndex(qMax(0, box->findText(keep)));
    };
    for (QObject* o : std::initializer_list<QObject*>{GroupFilter, TestFilter, DateFrom, DateTo})
        o->blockSignals(true);
    fill(GroupFilter, groups);
    fillTests(TestFilter, tests);
    const QDate today = QDate::currentDate();
    DateFrom->setDate(first.isValid() ? first : today);
    DateTo->setDate(last.isValid() ? qMax(last, today) : today);
    for (QObject* o : std::initializer_list<QObject*>{GroupFilter, TestFilter, DateFrom, DateTo})
        o->blockSignals(false);

    m_remarked = int(std::count_if(loaded.results.records.cbegin(), loaded.results.records.cend(),
                                   [](const quiz::ClassRecord& r) { return !r.remarks.isEmpty(); }));
    m_versions = loaded.versions;
    m_model->setRecords(std::move(loaded.results.records));
    m_problems = int(loaded.results.problems.size());
    ProblemList->setRowCount(m_problems);
    for (int i = 0; i < m_problems; ++i) {
        ProblemList->setItem(i, 0, new QTableWidgetItem(loaded.results.problems[i].file));
        ProblemList->setItem(i, 1, new QTableWidgetItem(loaded.results.problems[i].reason));
    }
    filtersChanged();
    emit loadFinished();
}

void TClassResults::filtersChanged() {
    m_filter->group = GroupFilter->currentIndex() > 0 ? GroupFilter->currentText() : QString();
    const QStringList test = TestFilter->currentData().toStringList();
    m_filter->testFile = test.value(0);
    m_filter->testSha = test.value(1);
    m_filter->remarksOnly = RemarksOnly->isChecked();
    m_filter->from = DateFrom->date();
    m_filter->to = DateTo->date();
    m_filter->name = NameFilter->text().trimmed();
    m_filter->apply();
    updateQuestions();
    updateState();
}

QList<quiz::ClassRecord> TClassResults::shownRecords() const {
    QList<quiz::ClassRecord> shown;
    shown.reserve(m_filter->rowCount());
    for (int row = 0; row < m_filter->rowCount(); ++row)
        shown << m_model->record(m_filter->mapToSource(m_filter->index(row, 0)).row());
    return shown;
}

void TClassResults::showRemarks() {
    RemarkList->clear();
    const QModelIndex current = ResultsTable->currentIndex();
    if (!current.isValid())
        return;
    const quiz::ClassRecord& r = m_model->record(m_filter->mapToSource(current).row());
    if (r.remarks.isEmpty())
        RemarkList->addItem(QStringLiteral("Проверки не нашли замечаний."));
    for (const quiz::RecordRemark& remark : r.remarks)
        RemarkList->addItem(remark.text);
    RemarkList->addItem(
        QStringLiteral("Файл: %1, владелец: %2")
            .arg(r.file.name, r.file.ownerName.isEmpty() ? QString::number(r.file.owner) : r.file.ownerName));
}

void TClassResults::showRun(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const quiz::ClassRecord& r = m_model->record(m_filter->mapToSource(index).row());
    const quiz::TestFile* test = nullptr;
    if (m_versions)
        if (const auto it = m_versions->bySha256.constFind(r.testSha256); it != m_versions->bySha256.cend())
            test = &*it;
    const QList<quiz::RunLine> lines = quiz::runLines(r, test);

    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("RunDetail"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(
        QStringLiteral("%1 — %2").arg(m_model->name(m_filter->mapToSource(index).row()), r.testTitle));
    dialog->resize(900, 480);
    auto* heading = new QLabel(
        QStringLiteral("%1, %2: верно %3 из %4%5")
            .arg(r.testFile, r.finished.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                 QString::number(r.rightCount), QString::number(r.questionCount),
                 test ? QString()
                      : QStringLiteral(
                            ". Этой версии теста нет в папке тестов: тексты вопросов не показаны.")),
        dialog);
    heading->setWordWrap(true);
    auto* table = new QTableWidget(int(lines.size()), 5, dialog);
    table->setObjectName(QStringLiteral("RunAnswers"));
    table->setHorizontalHeaderLabels({QStringLiteral("Вопрос"), QStringLiteral("Выбран"),
                                      QStringLiteral("Верный"), QStringLiteral("Итог"),
                                      QStringLiteral("№ в файле")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->setColumnWidth(0, 280);
    table->setColumnWidth(1, 190);
    table->setColumnWidth(2, 190);
    table->setColumnWidth(3, 70);
    table->horizontalHeader()->setStretchLastSection(true);
    const auto variant = [](int number, const QString& text) {
        if (number == 0)
            return QStringLiteral("нет ответа");
        return text.isEmpty() ? QString::number(number) : QStringLiteral("%1. %2").arg(number).arg(text);
    };
    for (int i = 0; i < lines.size(); ++i) {
        const quiz::RunLine& line = lines[i];
        const QString cells[] = {line.question.isEmpty() ? QStringLiteral("—") : line.question,
                                 variant(line.chosen, line.chosenText), variant(line.right, line.rightText),
                                 line.correct ? QStringLiteral("верно") : QStringLiteral("неверно"),
                                 QString::number(line.index + 1)};
        for (int column = 0; column < 5; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setToolTip(cells[column]);
            if (column == 3)
                item->setForeground(line.correct ? QColor(0x1b, 0x7a, 0x1b) : QColor(0xb0, 0x1c, 0x1c));
            table->setItem(i, column, item);
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(heading);
    layout->addWidget(table, 1);
    layout->addWidget(buttons);
    dialog->show();
}

void TClassResults::updateQuestions() {
    QuestionTable->setRowCount(0);
    if (m_filter->testSha.isEmpty())
        return;
    // Only the records of the one test chosen; a question's index means nothing across tests.
    const QList<quiz::QuestionStats> stats = quiz::questionStats(shownRecords());
    const quiz::TestFile* test = nullptr;
    if (m_versions)
        if (const auto it = m_versions->bySha256.constFind(m_filter->testSha);
            it != m_versions->bySha256.cend())
            test = &*it;
    QuestionTable->setRowCount(int(stats.size()));
    const QLocale& locale = classui::russianNumbers();
    const auto share = [&locale](int part, int whole) {
        return locale.toString(whole ? 100.0 * part / whole : 0.0, 'f', 1) + QStringLiteral(" %");
    };
    for (int i = 0; i < stats.size(); ++i) {
        const quiz::QuestionStats& s = stats[i];
        const quiz::Question* q =
            test && s.index < test->questions.size() ? &test->questions[s.index] : nullptr;
        const auto cell = [&](int column, const QString& text, bool bold = false) {
            auto* item = new QTableWidgetItem(text);
            item->setToolTip(text);
            if (bold) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            QuestionTable->setItem(i, column, item);
        };
        cell(0, QStringLiteral("%1. %2")
                    .arg(s.index + 1)
                    .arg(q ? q->text : QStringLiteral("(текст теста не найден)")));
        cell(1, QStringLiteral("%1 (%2 из %3)").arg(share(s.right, s.shown)).arg(s.right).arg(s.shown));
        for (int v = 1; v <= 3; ++v) {
            const int count = s.chosen[size_t(v)];
            const bool right = v == s.rightVariant;
            cell(1 + v,
                 QStringLiteral("%1%2: %3, %4")
                     .arg(right ? QStringLiteral("✓ ") : QString(),
                          q ? q->variants[size_t(v - 1)] : QString::number(v), share(count, s.shown),
                          quiz::timesChosen(count)),
                 right);
        }
    }
}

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
    if (!path.isEmpty())
        exportTo(path);
}
