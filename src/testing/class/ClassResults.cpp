/*
 * Gathers a class's test records from a results folder and shows them in a table that can be
 * filtered and sorted, with detail views beside it: per question, charts, per student with marks,
 * roster students missing a test, one record's remarks, unreadable files and assignment regrading.
 * reload() runs the load off the window's thread: it reads the settings, the roster and the term
 * folders, loads and checks the folder's records, and builds a RecordSet through prepareRecords().
 * showLoaded() then quietly refills the filter controls and hands the set to RecordModel. A filter
 * change goes through filtersChanged(), which filters the model again and refreshes every view
 * that reads its rows; the per-student and missing views are rebuilt only while their tab is
 * current. Settings writes, new terms and roster imports also run off the thread under a busy
 * cursor and report their outcome when it arrives.
 */
#include "ClassResults.h"

#include "Announce.h"
#include "AssignmentRegrade.h"
#include "ClassCharts.h"
#include "ClassChecks.h"
#include "ClassDelivery.h"
#include "ConnectHandler.h"
#include "Look.h"
#include "MessageBox.h"
#include "PlatformErrors.h"
#include "Settings.h"
#include "TestingSession.h"
#include "TextFile.h"
#include "WorkPool.h"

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
#include <QFileInfo>
#include <QHeaderView>
#include <QHideEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <limits>
#include <numeric>

// Global pointer to the window, null until something assigns it.
TClassResults* ClassResults = nullptr;

namespace classui {
namespace {

// Each hook is a function-local static, made on first use and empty until its setter fills it. An
// empty hook makes the matching choose function fall back to the Qt dialog.
FolderChooser& folderChooser() {
    static FolderChooser chooser;
    return chooser;
}
TermNamer& termNamer() {
    static TermNamer namer;
    return namer;
}
OpenFileChooser& rosterFileChooser() {
    static OpenFileChooser chooser;
    return chooser;
}
SaveFileChooser& saveFileChooser() {
    static SaveFileChooser chooser;
    return chooser;
}

// The window speaks Russian whatever the system's locale: its numbers have a decimal comma, as
// in the spreadsheet file.
const QLocale& russianNumbers() {
    // Built once on the first call and shared by every number the window formats.
    static const QLocale russian(QLocale::Russian, QLocale::Russia);
    return russian;
}

// The columns in display order. The header titles, the column widths and RecordSet::order all
// follow this order, and ColumnCount sizes the arrays.
enum Column { Student, Account, Group, Test, Right, Percent, When, Host, Check, ColumnCount };

// A record without a named student shows its account in parentheses, or a fixed "unknown" text
// when the account is empty too. A named student's parts are joined with single spaces, so surname
// "Иванов", given name "Пётр" and an empty patronymic give "Иванов Пётр".
QString studentName(const quiz::ClassRecord& r) {
    if (!r.studentNamed)
        return r.account.isEmpty() ? QStringLiteral("неизвестен") : QStringLiteral("(%1)").arg(r.account);
    // Made for every record of a folder at each load: one string, no list of parts.
    QString name;
    // The extra 2 covers the two spaces that go between three parts.
    name.reserve(r.student[quiz::Surname].size() + r.student[quiz::GivenName].size() +
                 r.student[quiz::Patronymic].size() + 2);
    // Empty parts are skipped, and a space goes in only after a part already written, so no double
    // or leading spaces appear.
    for (int f : {quiz::Surname, quiz::GivenName, quiz::Patronymic})
        if (!r.student[size_t(f)].isEmpty()) {
            if (!name.isEmpty())
                name += u' ';
            name += r.student[size_t(f)];
        }
    return name;
}

} // namespace

// Hundreds of thousands of strings take a while to free: a large set the window lets go of is
// freed on a pool thread instead.
template <typename T> void releaseInBackground(T value) {
    // The value is moved into the task and then into a local inside the task body. It is therefore
    // destroyed while the pool thread runs the task, and not wherever the task object itself is
    // later destroyed. For a shared_ptr, only the last owner frees the set.
    platform::workPool()->start([kept = std::move(value)]() mutable { T gone = std::move(kept); });
}

// A test as the filter offers it: its file, the SHA-256 of its bytes and the entry's text.
struct TestKey {
    // file and sha identify the test. text is the caption the test filter shows for it.
    QString file, sha, text;
};

// The records made ready for the table in the background: the window's thread only points at it.
struct RecordSet {
    QList<quiz::ClassRecord> records;                // by end time
    QStringList names;                               // the student's name as shown
    QStringList haystack;                            // name and account, case-folded, for the name filter
    QStringList groups;                              // in the order of their names, no empty one
    QList<TestKey> tests;                            // in the order of their texts
    std::vector<int> groupOf, testOf;                // places in those lists (-1: no group)
    // Whole days as integers, so the date filter is two integer comparisons per record.
    std::vector<qint64> dayOf;                       // the end's day in local time, as a Julian day
    // Each vector holds every record index, ascending by that column's key. Descending order is
    // the same vector read backwards.
    std::array<std::vector<int>, ColumnCount> order; // the records sorted by each column
    // Both stay invalid when there are no records.
    QDate first, last;
    int remarked = 0; // records with remarks
};

// An empty return means the teacher cancelled the choice.
QString chooseFolder(QWidget* parent, const QString& current) {
    if (folderChooser())
        return folderChooser()(parent, current);
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Папка результатов класса"), current);
}

// Asks for the CSV path to export to. A set hook replaces the dialog, and an empty path means
// cancelled.
QString chooseSaveFile(QWidget* parent) {
    if (saveFileChooser())
        return saveFileChooser()(parent);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить результаты"),
                                        QStringLiteral("результаты.csv"),
                                        QStringLiteral("Таблица CSV (*.csv)"));
}

// Asks for the roster file to import. A set hook replaces the dialog, and an empty path means
// cancelled.
QString chooseRosterFile(QWidget* parent) {
    if (rosterFileChooser())
        return rosterFileChooser()(parent);
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Список группы"), QString(),
                                        QStringLiteral("Таблица CSV (*.csv *.txt);;Все файлы (*)"));
}

void setRosterFileChooser(OpenFileChooser chooser) {
    rosterFileChooser() = std::move(chooser);
}

// The suggested name comes prefilled. What comes back is used only when it is not blank after
// trimming.
QString askTermName(QWidget* parent, const QString& suggested) {
    if (termNamer())
        return termNamer()(parent, suggested);
    return QInputDialog::getText(
        parent, QStringLiteral("Новый семестр"),
        QStringLiteral("Имя папки нового семестра (прежние результаты останутся на месте):"),
        QLineEdit::Normal, suggested);
}

void setTermNamer(TermNamer namer) {
    termNamer() = std::move(namer);
}

// The imported roster is kept here, in the program folder, and reload() reads it from this path.
QString rosterPath() {
    return QDir(teacher::programFolder()).filePath(QStringLiteral("class-roster.csv"));
}

void setFolderChooser(FolderChooser chooser) {
    folderChooser() = std::move(chooser);
}

void setSaveFileChooser(SaveFileChooser chooser) {
    saveFileChooser() = std::move(chooser);
}

// Reads the current setting on the calling thread so the folder dialog can open there. A failed
// read is reported, and no dialog is shown.
void askForResultsFolder(QWidget* parent) {
    const QString program = teacher::programFolder();
    QString current;
    try {
        current = quiz::readResultsFolderSetting(program);
    } catch (const PlatformError& e) {
        platform::showErrorReport(e.message(), parent);
        return;
    }
    // An empty choice is a cancel: the setting stays as it was.
    const QString chosen = chooseFolder(parent, current);
    if (chosen.isEmpty())
        return;
    // Another copy may hold the settings file's lock for seconds: the setting is written off this
    // thread, under a busy cursor, and the outcome shown when it is known.
    // The write's line of work goes with the window that asked, or with its answer.
    struct Writing : QObject {
        using QObject::QObject;
        // The line of work belongs to the Writing object, so it lives as long as that object does.
        // Its parent is the asking window or, without one, the application.
        platform::OffThread line{this};
    };
    auto* writing = new Writing(parent ? static_cast<QObject*>(parent) : QCoreApplication::instance());
    if (parent)
        parent->setCursor(Qt::BusyCursor);
    // The first function runs off the thread and returns an empty string on success or the error's
    // text. The second receives that string and shows the outcome.
    writing->line.start(
        [program, chosen] {
            try {
                quiz::writeResultsFolderSetting(program, chosen);
                return QString();
            } catch (...) {
                // Every exception becomes text, so the completion always gets a string and never
                // an exception.
                return currentErrorText();
            }
        },
        [writing, parent, chosen](const QString& error) {
            // deleteLater, because this code runs inside a callback of the object's own line.
            // Deleting at once would destroy the line while its callback is still running.
            writing->deleteLater();
            if (parent)
                parent->unsetCursor();
            if (!error.isEmpty())
                platform::showErrorReport(error, parent);
            else
                platform::showPlainMessage(
                    QStringLiteral("Результаты тестов будут собираться в папке\n%1").arg(chosen), parent);
        });
}

namespace {

// Text as the table sorts it: letter case aside, "ё" with "е", as Russian lists are ordered.
QString sortText(const QString& text) {
    // For example, "Ёлка" and "елка" both fold to "елка" and so get the same rank. The folded keys
    // are then compared code unit by code unit.
    QString folded = text.toCaseFolded();
    folded.replace(u'ё', u'е');
    return folded;
}

// A rank per record: equal texts share one, and ranks follow the texts' order.
std::vector<int> ranksOf(const QList<quiz::ClassRecord>& records,
                         const std::function<QString(const quiz::ClassRecord&, int)>& text) {
    // Sorts the record indices by folded key, then walks the sorted list and raises the rank
    // wherever a key differs from the one before. For keys "b", "a", "b": byText is 1,0,2, so
    // record 1 gets rank 0 and records 0 and 2 get rank 1.
    const int n = int(records.size());
    QStringList keys;
    keys.reserve(n);
    for (int i = 0; i < n; ++i)
        keys << sortText(text(records[i], i));
    std::vector<int> byText(size_t(n), 0);
    std::iota(byText.begin(), byText.end(), 0);
    // A stable sort keeps equal keys in index order, so the walk meets equal keys next to each
    // other.
    std::stable_sort(byText.begin(), byText.end(), [&keys](int a, int b) { return keys[a] < keys[b]; });
    std::vector<int> rank(size_t(n), 0);
    // The first record in sorted order keeps rank 0 from the initial fill. With zero or one record
    // the loop does nothing.
    for (int i = 1; i < n; ++i)
        rank[size_t(byText[size_t(i)])] =
            rank[size_t(byText[size_t(i - 1)])] + (keys[byText[size_t(i)]] != keys[byText[size_t(i - 1)]]);
    return rank;
}

} // namespace

// Takes the records by value, already ordered by end time, and does all the per-record work once
// so that filtering and sorting later need no string work. The result is handed out as const, so
// it can be read from the window's thread without locking.
std::shared_ptr<const RecordSet> prepareRecords(QList<quiz::ClassRecord> records) {
    auto set = std::make_shared<RecordSet>();
    set->records = std::move(records);
    // All indices below refer to this list inside the set, which is the same list the model reads
    // later.
    const QList<quiz::ClassRecord>& all = set->records;
    const int n = int(all.size());
    set->names.reserve(n);
    set->haystack.reserve(n);
    // -1 stands for no group. Every record gets a test, so testOf holds no -1 once the function
    // ends.
    set->groupOf.assign(size_t(n), -1);
    set->testOf.assign(size_t(n), -1);
    set->dayOf.resize(size_t(n));
    QHash<QString, int> groupIndex;
    QHash<std::pair<QString, QString>, int> testIndex; // (file, SHA-256)
    QList<std::pair<QString, QString>> testKeys;
    QStringList testTitles;
    for (int i = 0; i < n; ++i) {
        const quiz::ClassRecord& r = all[i];
        set->names << studentName(r);
        // The newline keeps name and account apart in the text searched. Both are case-folded,
        // just as filterOf folds the needle.
        set->haystack << (set->names.last() + u'\n' + r.account).toCaseFolded();
        const QString& group = r.student[quiz::Group];
        if (!group.isEmpty()) {
            // A group seen for the first time gets the next index in order of first sight;
            // QHash::insert returns the new entry, whose value is that index.
            const auto it = groupIndex.constFind(group);
            set->groupOf[size_t(i)] =
                it != groupIndex.cend() ? *it : groupIndex.insert(group, int(groupIndex.size())).value();
        }
        // A test is told apart by its file name and its hash, not by its title.
        const std::pair<QString, QString> key{r.testFile, r.testSha256};
        if (const auto it = testIndex.constFind(key); it != testIndex.cend()) {
            set->testOf[size_t(i)] = *it;
        } else {
            set->testOf[size_t(i)] = int(testKeys.size());
            testIndex.insert(key, int(testKeys.size()));
            testKeys << key;
            // A test's title is taken from the first record seen for that key.
            testTitles << r.testTitle;
        }
        // The day is taken in local time, the same time the table shows.
        const QDate day = r.finished.toLocalTime().date();
        set->dayOf[size_t(i)] = day.toJulianDay();
        if (!set->first.isValid() || day < set->first)
            set->first = day;
        if (!set->last.isValid() || day > set->last)
            set->last = day;
        // A bool counts as 1 or 0.
        set->remarked += !r.remarks.isEmpty();
    }

    // Groups and tests in the order of their names; the records point at their places.
    QStringList groups(groupIndex.size());
    for (auto it = groupIndex.cbegin(); it != groupIndex.cend(); ++it)
        groups[*it] = it.key();
    std::vector<int> groupPlace(size_t(groups.size()));
    std::vector<int> byName(size_t(groups.size()));
    std::iota(byName.begin(), byName.end(), 0);
    std::sort(byName.begin(), byName.end(),
              [&](int a, int b) { return QString::localeAwareCompare(groups[a], groups[b]) < 0; });
    for (int place = 0; place < int(byName.size()); ++place) {
        groupPlace[size_t(byName[size_t(place)])] = place;
        set->groups << groups[byName[size_t(place)]];
    }
    for (int& g : set->groupOf)
        if (g >= 0)
            g = groupPlace[size_t(g)];

    // A test is its file and its bytes: two tests of one title are two entries, and versions of
    // one title and file are told apart by the start of their hash.
    QHash<std::pair<QString, QString>, int> versions; // (title, file)
    // Counts how many distinct hashes share one title and file. Only those pairs need a hash
    // prefix to tell their versions apart.
    for (int t = 0; t < testKeys.size(); ++t)
        ++versions[{testTitles[t], testKeys[t].first}];
    QList<TestKey> tests;
    for (int t = 0; t < testKeys.size(); ++t) {
        TestKey key{testKeys[t].first, testKeys[t].second,
                    QStringLiteral("%1 (%2)").arg(testTitles[t], testKeys[t].first)};
        // With two versions of title "Контроль" in file "k.tst", each entry reads "Контроль
        // (k.tst, версия " plus the first 8 characters of its hash and ")". A title and file with
        // one version shows just "Контроль (k.tst)".
        if (versions.value({testTitles[t], testKeys[t].first}) > 1)
            key.text = QStringLiteral("%1 (%2, версия %3)")
                           .arg(testTitles[t], testKeys[t].first, testKeys[t].second.left(8));
        tests << key;
    }
    // Same remapping as for groups: the tests are sorted by caption, and testPlace turns
    // first-seen indices into places in set->tests.
    std::vector<int> byText(size_t(tests.size()));
    std::iota(byText.begin(), byText.end(), 0);
    std::sort(byText.begin(), byText.end(),
              [&](int a, int b) { return QString::localeAwareCompare(tests[a].text, tests[b].text) < 0; });
    std::vector<int> testPlace(size_t(tests.size()));
    for (int place = 0; place < int(byText.size()); ++place) {
        testPlace[size_t(byText[size_t(place)])] = place;
        set->tests << tests[byText[size_t(place)]];
    }
    for (int& t : set->testOf)
        t = testPlace[size_t(t)];

    // Every column's order, made once here: a click on a header only picks one. Records come
    // ordered by end time, which also settles ties.
    std::array<std::vector<qint64>, ColumnCount> keys;
    // Ranks are widened to qint64 so that every column shares one key type and one sort below.
    const auto fromRanks = [](const std::vector<int>& ranks) {
        return std::vector<qint64>(ranks.begin(), ranks.end());
    };
    // The lambda runs inside ranksOf, before this function returns, while the names are already
    // complete.
    keys[Student] = fromRanks(ranksOf(all, [set](const quiz::ClassRecord&, int i) { return set->names[i]; }));
    keys[Account] = fromRanks(ranksOf(all, [](const quiz::ClassRecord& r, int) { return r.account; }));
    // The group's sorted place already orders by name. Records without a group (-1) come before
    // all groups.
    keys[Group] = fromRanks(set->groupOf);
    // Test sorts by title alone, so versions of one title sort together by end time.
    keys[Test] = fromRanks(ranksOf(all, [](const quiz::ClassRecord& r, int) { return r.testTitle; }));
    keys[Host] = fromRanks(ranksOf(all, [](const quiz::ClassRecord& r, int) { return r.host; }));
    for (int c : {Right, Percent, When, Check})
        keys[size_t(c)].resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const quiz::ClassRecord& r = all[i];
        keys[Right][size_t(i)] = r.rightCount;
        // The share is scaled to an integer in millionths: 7 right of 9 gives 777777. The qint64
        // cast keeps the product from overflowing int. A record with no questions gets 0.
        keys[Percent][size_t(i)] = r.questionCount ? qint64(r.rightCount) * 1000000 / r.questionCount : 0;
        // The records arrive by end time, so the index itself is the time order.
        keys[When][size_t(i)] = i;
        // Sorting by the check column orders by the number of remarks.
        keys[Check][size_t(i)] = r.remarks.size();
    }
    for (int c = 0; c < ColumnCount; ++c) {
        std::vector<int>& order = set->order[size_t(c)];
        order.resize(size_t(n));
        std::iota(order.begin(), order.end(), 0);
        const std::vector<qint64>& key = keys[size_t(c)];
        // A stable sort keeps equal keys in end-time order, which is the tie rule the comment
        // above names.
        std::stable_sort(order.begin(), order.end(),
                         [&key](int a, int b) { return key[size_t(a)] < key[size_t(b)]; });
    }
    return set;
}

// The rows that pass the filters, in the order of the column chosen; every cell is read from the
// record when asked for. A change of filter or order is one pass over the records made ready in
// the background, nothing per row kept but its place.
class RecordModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The defaults let everything through: any group, any test, all days, any name, remarks or
    // not.
    struct Filter {
        int group = -1, test = -1; // places in the set's lists, -1: any
        qint64 fromDay = std::numeric_limits<qint64>::min(), toDay = std::numeric_limits<qint64>::max();
        QString needle; // case-folded; empty: any
        bool remarksOnly = false;
    };

    // The old set is swapped out and freed on a pool thread. The filter is applied in the same
    // reset, so views never see rows that index into the wrong set.
    void setRecords(std::shared_ptr<const RecordSet> set, const Filter& filter) {
        beginResetModel();
        releaseInBackground(std::exchange(m_set, std::move(set)));
        m_filter = filter;
        // Every path through rebuild() sits between beginResetModel and endResetModel, because
        // m_rows changes wholesale.
        rebuild();
        endResetModel();
    }
    void setFilter(const Filter& filter) {
        beginResetModel();
        m_filter = filter;
        rebuild();
        endResetModel();
    }
    // Called by the view when a header is clicked. It only picks the precomputed order of that
    // column. A column outside the range, such as -1, changes nothing.
    void sort(int column, Qt::SortOrder order) override {
        if (column < 0 || column >= ColumnCount)
            return;
        beginResetModel();
        m_column = column;
        m_order = order;
        rebuild();
        endResetModel();
    }

    // Null until the first load has been shown.
    const RecordSet* set() const { return m_set.get(); }
    int total() const { return m_set ? int(m_set->records.size()) : 0; }
    // row is a view row, mapped to a record index through m_rows. It needs a loaded set and a row
    // below rowCount().
    const quiz::ClassRecord& record(int row) const { return m_set->records.at(m_rows[size_t(row)]); }
    const QString& name(int row) const { return m_set->names.at(m_rows[size_t(row)]); }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }

    // Answers only the display, alignment and tooltip roles, and an empty variant for any other.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() ||
            (role != Qt::DisplayRole && role != Qt::TextAlignmentRole && role != Qt::ToolTipRole))
            return {};
        const quiz::ClassRecord& r = record(index.row());
        const int column = index.column();
        // Only a check cell with remarks has a tooltip: one line per remark.
        if (role == Qt::ToolTipRole) {
            if (column != Check || r.remarks.isEmpty())
                return {};
            QStringList lines;
            for (const quiz::RecordRemark& remark : r.remarks)
                lines << remark.text;
            return lines.join(u'\n');
        }
        // The two number columns are right-aligned; the rest keep the view's default.
        if (role == Qt::TextAlignmentRole)
            return column == Right || column == Percent ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                        : QVariant();
        switch (column) {
        case Student:
            return name(index.row());
        case Account:
            return r.account;
        case Check:
            return r.remarks.isEmpty() ? QString() : quiz::remarksText(r);
        case Group:
            return r.student[quiz::Group];
        case Test:
            return r.testTitle;
        case Right:
            return QStringLiteral("%1 из %2").arg(r.rightCount).arg(r.questionCount);
        case Percent:
            // One decimal with a comma, for example 77,8.
            return russianNumbers().toString(quiz::percentRight(r), 'f', 1);
        case When:
            return r.finished.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        case Host:
            return r.host;
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        // Indexed by section, in the order of Column. The view asks only for sections below
        // columnCount().
        static const char16_t* const titles[ColumnCount] = {u"Студент",      u"Учетная запись", u"Группа",
                                                            u"Тест",         u"Верно",          u"Процент",
                                                            u"Дата и время", u"Компьютер",      u"Проверка"};
        return QString::fromUtf16(titles[section]);
    }

private:
    // The integer tests come first, and the substring search of the case-folded name and account
    // comes last. Both date bounds are inclusive, and an empty needle passes every record.
    bool accepts(int i) const {
        const Filter& f = m_filter;
        const size_t at = size_t(i);
        if ((f.group >= 0 && m_set->groupOf[at] != f.group) || (f.test >= 0 && m_set->testOf[at] != f.test))
            return false;
        if (m_set->dayOf[at] < f.fromDay || m_set->dayOf[at] > f.toDay)
            return false;
        if (f.remarksOnly && m_set->records[i].remarks.isEmpty())
            return false;
        return f.needle.isEmpty() || m_set->haystack[i].contains(f.needle);
    }
    // One pass over the chosen column's order, keeping the records that pass the filter. With no
    // set the model has no rows.
    void rebuild() {
        m_rows.clear();
        if (!m_set)
            return;
        const std::vector<int>& order = m_set->order[size_t(m_column)];
        m_rows.reserve(order.size());
        // Descending order reads the ascending order backwards, so among equal keys the later
        // record comes first.
        if (m_order == Qt::AscendingOrder) {
            for (int i : order)
                if (accepts(i))
                    m_rows.push_back(i);
        } else {
            for (auto it = order.crbegin(); it != order.crend(); ++it)
                if (accepts(*it))
                    m_rows.push_back(*it);
        }
    }

    std::shared_ptr<const RecordSet> m_set;
    Filter m_filter;
    // The record indices of the rows shown, in display order.
    std::vector<int> m_rows;
    // These defaults match the sortByColumn call in buildResultsTable.
    int m_column = When;
    Qt::SortOrder m_order = Qt::DescendingOrder;
};

// The files that are no records, with their reasons; nothing kept per row.
class ProblemModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The old list is swapped out and freed on a pool thread.
    void setProblems(QList<quiz::FolderProblem> problems) {
        beginResetModel();
        releaseInBackground(std::exchange(m_problems, std::move(problems)));
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_problems.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        const quiz::FolderProblem& p = m_problems.at(index.row());
        // Column 0 shows the file and column 1 the reason.
        return index.column() == 0 ? p.file : p.reason;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        return section == 0 ? QStringLiteral("Файл") : QStringLiteral("Причина");
    }

private:
    QList<quiz::FolderProblem> m_problems;
};

// One row per student and test over the records shown: attempts, best, last and the mark of the
// best by the teacher's limits.
class StudentModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // best and last are percents. lastTime is the end time of the attempt that set last.
    struct Row {
        QString name, account, group, test;
        int attempts = 0;
        double best = 0, last = 0;
        QDateTime lastTime;
    };
    // The limits are the three thresholds for marks 5, 4 and 3, in that order. They are stored
    // with the rows so that the mark column reads them.
    void setRows(QList<Row> rows, std::array<int, 3> limits) {
        beginResetModel();
        m_rows = std::move(rows);
        m_limits = limits;
        endResetModel();
    }
    // The thresholds are tried in order for 5, 4 and 3, and the first one met decides. With limits
    // 85, 70 and 50, a 72 misses 85 and meets 70, so m is 1 and the mark is 4. A 40 meets none and
    // gets 2.
    int mark(double percent) const {
        for (int m = 0; m < 3; ++m)
            if (percent >= m_limits[size_t(m)])
                return 5 - m;
        return 2;
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 8; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        const Row& r = m_rows.at(index.row());
        const QLocale& numbers = russianNumbers();
        switch (index.column()) {
        case 0:
            return r.name;
        case 1:
            return r.account;
        case 2:
            return r.group;
        case 3:
            return r.test;
        case 4:
            return r.attempts;
        case 5:
            return numbers.toString(r.best, 'f', 1);
        case 6:
            return numbers.toString(r.last, 'f', 1);
        case 7:
            // The mark follows the best attempt, not the last one.
            return mark(r.best);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        static const char16_t* const titles[] = {u"Студент", u"Учетная запись", u"Группа",       u"Тест",
                                                 u"Попыток", u"Лучший, %",      u"Последний, %", u"Оценка"};
        return QString::fromUtf16(titles[section]);
    }

private:
    QList<Row> m_rows;
    // The same values the spin boxes start with, so marks are right before the first setRows call.
    std::array<int, 3> m_limits{85, 70, 50};
};

} // namespace classui

namespace {

// The first entry of the group and test filters. Because of it, a filter index minus one is a
// place in the set's lists.
const QString kAll = QStringLiteral("(все)");

// The filters as the window's controls set them.
classui::RecordModel::Filter filterOf(const TClassResults& w) {
    // Index 0, the "all" entry, becomes -1, meaning any. Index k becomes place k-1 in set->groups
    // or set->tests, since showLoaded adds them in exactly that order after kAll.
    classui::RecordModel::Filter f;
    f.group = w.GroupFilter->currentIndex() - 1;
    f.test = w.TestFilter->currentIndex() - 1;
    // A date bound is set only when its edit holds a valid date; otherwise it keeps the open
    // default.
    if (w.DateFrom->date().isValid())
        f.fromDay = w.DateFrom->date().toJulianDay();
    if (w.DateTo->date().isValid())
        f.toDay = w.DateTo->date().toJulianDay();
    // Trimmed and case-folded, like the haystack it is searched in.
    f.needle = w.NameFilter->text().trimmed().toCaseFolded();
    f.remarksOnly = w.RemarksOnly->isChecked();
    return f;
}

} // namespace

// Each build step stores its widgets in members that later steps use, so the calls run in this
// order.
TClassResults::TClassResults(quiz::TestingSession& session, QWidget* parent)
    : TForm(QStringLiteral("ClassResults"), QStringLiteral("Результаты класса"), parent), m_session(session) {
    setClientSize(1000, 720);
    setBorder(Border::Sizeable);
    setPosition(Position::MainFormCenter);
    QWidget* c = client();
    c->setFont(look::tahoma(11));
    // The order of creation is the order Tab walks the controls in.
    buildFilters(c);
    buildActions(c);
    buildResultsTable(c);
    buildDetailViews(c);
    buildTermControls(c);
    // The student page is built first, so that buildTabs can add it as a tab.
    buildTabs(c, buildStudentPage(c));
    layOut(c);
    // Wires signals to widgets and to the table's selection model. It needs everything above to
    // exist.
    connectHandlers();
    // Needs the mark spin boxes that buildStudentPage made.
    keepMarkLimits();
}

void TClassResults::buildFilters(QWidget* c) {
    GroupFilter = new QComboBox(c);
    GroupFilter->setObjectName(QStringLiteral("GroupFilter"));
    GroupFilter->setAccessibleName(QStringLiteral("Группа"));
    GroupFilter->setMinimumContentsLength(10);
    TestFilter = new QComboBox(c);
    TestFilter->setObjectName(QStringLiteral("TestFilter"));
    TestFilter->setAccessibleName(QStringLiteral("Тест"));
    TestFilter->setMinimumContentsLength(22);
    TestFilter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // A table of pointers to members: both date edits get the same setup, and each is stored in
    // its own member through the pointer.
    const struct {
        QDateEdit* TClassResults::*edit;
        const char* name;
        const char16_t* accessibleName;
    } dates[] = {
        {&TClassResults::DateFrom, "DateFrom", u"Дата с"},
        {&TClassResults::DateTo, "DateTo", u"Дата по"},
    };
    for (const auto& d : dates) {
        auto* edit = new QDateEdit(c);
        edit->setObjectName(QLatin1String(d.name));
        edit->setAccessibleName(QString::fromUtf16(d.accessibleName));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        this->*d.edit = edit;
    }
    NameFilter = new QLineEdit(c);
    NameFilter->setObjectName(QStringLiteral("NameFilter"));
    NameFilter->setAccessibleName(QStringLiteral("Имя"));
    NameFilter->setPlaceholderText(QStringLiteral("фамилия или логин"));
    NameFilter->setClearButtonEnabled(true);
    RemarksOnly = new QCheckBox(QStringLiteral("Только с замечаниями"), c);
    RemarksOnly->setObjectName(QStringLiteral("RemarksOnly"));
}

void TClassResults::buildActions(QWidget* c) {
    RefreshButton = new QPushButton(QStringLiteral("Обновить"), c);
    RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
    ExportButton = new QPushButton(QStringLiteral("Сохранить в CSV…"), c);
    ExportButton->setObjectName(QStringLiteral("ExportButton"));
    LoadState = new QLabel(c);
    LoadState->setObjectName(QStringLiteral("LoadState"));
    FolderState = new QLabel(c);
    FolderState->setObjectName(QStringLiteral("FolderState"));
    // The path can be selected and copied.
    FolderState->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FolderState->setAccessibleName(QStringLiteral("Папка результатов"));
}

void TClassResults::buildResultsTable(QWidget* c) {
    m_model = new classui::RecordModel(this);
    ResultsTable = new QTableView(c);
    ResultsTable->setObjectName(QStringLiteral("ResultsTable"));
    ResultsTable->setAccessibleName(QStringLiteral("Результаты"));
    // The model must be set before selectionModel() is used in buildTabs and connectHandlers.
    ResultsTable->setModel(m_model);
    ResultsTable->setSortingEnabled(true);
    // Asks the model for end time, newest first. With no set loaded yet, rebuild() just leaves the
    // rows empty.
    ResultsTable->sortByColumn(classui::When, Qt::DescendingOrder);
    ResultsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    ResultsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResultsTable->verticalHeader()->hide();
    ResultsTable->verticalHeader()->setDefaultSectionSize(ResultsTable->fontMetrics().height() + 6);
    ResultsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ResultsTable->horizontalHeader()->setStretchLastSection(true);
    // Widths for the first eight columns. The ninth, the check column, is the last section and
    // stretches.
    const int widths[] = {190, 110, 70, 170, 60, 60, 110, 80};
    for (int i = 0; i < 8; ++i)
        ResultsTable->setColumnWidth(i, widths[i]);
}

// The views of the detail pages but the one by student, which has a page of its own.
void TClassResults::buildDetailViews(QWidget* c) {
    // Five columns: the question, the share answered right, and one column for each of the three
    // variants, filled by updateQuestions.
    QuestionTable = new QTableWidget(0, 5, c);
    QuestionTable->setObjectName(QStringLiteral("QuestionTable"));
    QuestionTable->setAccessibleName(QStringLiteral("По вопросам выбранного теста"));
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
    m_problemModel = new classui::ProblemModel(this);
    ProblemList = new QTableView(c);
    ProblemList->setObjectName(QStringLiteral("ProblemList"));
    ProblemList->setAccessibleName(QStringLiteral("Нечитаемые файлы"));
    ProblemList->setModel(m_problemModel);
    ProblemList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProblemList->verticalHeader()->hide();
    ProblemList->horizontalHeader()->setStretchLastSection(true);
    ProblemList->setColumnWidth(0, 320);

    // Word wrap lets a long remark show whole.
    RemarkList = new QListWidget(c);
    RemarkList->setObjectName(QStringLiteral("RemarkList"));
    RemarkList->setWordWrap(true);
    RemarkList->setAccessibleName(QStringLiteral("Проверка выбранной записи"));
    MissingList = new QListWidget(c);
    MissingList->setObjectName(QStringLiteral("MissingList"));
    MissingList->setAccessibleName(QStringLiteral("Не прошли выбранный тест"));
}

void TClassResults::buildTermControls(QWidget* c) {
    RosterButton = new QPushButton(QStringLiteral("Список группы…"), c);
    RosterButton->setObjectName(QStringLiteral("RosterButton"));
    NewTermButton = new QPushButton(QStringLiteral("Новый семестр…"), c);
    NewTermButton->setObjectName(QStringLiteral("NewTermButton"));
    TermFilter = new QComboBox(c);
    TermFilter->setObjectName(QStringLiteral("TermFilter"));
    TermFilter->setMinimumContentsLength(16);
}

// The page by student: the mark limits over one row per student and test.
QWidget* TClassResults::buildStudentPage(QWidget* c) {
    // The page holds the mark limits row above StudentTable. updateStudents recognises the page as
    // the table's parent widget.
    auto* studentPage = new QWidget(c);
    m_studentModel = new classui::StudentModel(this);
    StudentTable = new QTableView(studentPage);
    StudentTable->setObjectName(QStringLiteral("StudentTable"));
    StudentTable->setAccessibleName(QStringLiteral("По студентам"));
    StudentTable->setModel(m_studentModel);
    StudentTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StudentTable->verticalHeader()->hide();
    StudentTable->horizontalHeader()->setStretchLastSection(true);
    StudentTable->setColumnWidth(0, 200);
    StudentTable->setColumnWidth(3, 200);
    auto* limits = new QHBoxLayout;
    limits->addWidget(new QLabel(QStringLiteral("Оценка по лучшему результату: «5» от"), studentPage));
    const struct {
        QSpinBox* TClassResults::*box;
        const char* name;
        int value;
        const char16_t* accessibleName;
        const char16_t* after;
    } limitBoxes[] = {
        {&TClassResults::Mark5Limit, "Mark5Limit", 85, u"Оценка «5» от, процентов", u"«4» от"},
        {&TClassResults::Mark4Limit, "Mark4Limit", 70, u"Оценка «4» от, процентов", u"«3» от"},
        {&TClassResults::Mark3Limit, "Mark3Limit", 50, u"Оценка «3» от, процентов", nullptr},
    };
    for (const auto& l : limitBoxes) {
        auto* box = new QSpinBox(studentPage);
        box->setObjectName(QLatin1String(l.name));
        box->setAccessibleName(QString::fromUtf16(l.accessibleName));
        box->setRange(0, 100);
        box->setValue(l.value);
        box->setSuffix(QStringLiteral(" %"));
        limits->addWidget(box);
        // The last box has no label after it.
        if (l.after)
            limits->addWidget(new QLabel(QString::fromUtf16(l.after), studentPage));
        this->*l.box = box;
    }
    limits->addStretch(1);
    auto* studentColumn = new QVBoxLayout(studentPage);
    studentColumn->setContentsMargins(0, 0, 0, 0);
    studentColumn->addLayout(limits);
    studentColumn->addWidget(StudentTable, 1);
    return studentPage;
}

void TClassResults::buildTabs(QWidget* c, QWidget* studentPage) {
    m_charts = new classui::ChartView(c);
    m_charts->setObjectName(QStringLiteral("Charts"));

    m_tabs = new QTabWidget(c);
    m_tabs->setObjectName(QStringLiteral("ClassTabs"));
    m_tabs->setAccessibleName(QStringLiteral("Подробности"));
    // Assignments: graded again in the background; the chosen record's tasks in their own tab.
    AssignmentCheck = new AssignmentRegradeView(c);
    const struct {
        QWidget* page;
        const char16_t* caption;
    } pages[] = {
        {QuestionTable, u"По вопросам выбранного теста"},
        {m_charts, u"Диаграммы"},
        {studentPage, u"По студентам"},
        {MissingList, u"Не прошли выбранный тест"},
        {RemarkList, u"Проверка выбранной записи"},
        {ProblemList, u"Нечитаемые файлы"},
        {AssignmentCheck, u"Проверка заданий"},
    };
    // Tabs are added in the order listed, so each tab's index is its place in the list.
    for (const auto& p : pages)
        m_tabs->addTab(p.page, QString::fromUtf16(p.caption));
    // A second slot on the current-row signal, next to showRemarks. The regrade view gets a
    // pointer into the current set, or null when no row is current.
    connect(ResultsTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                AssignmentCheck->showRecord(current.isValid() ? &m_model->record(current.row()) : nullptr);
            });
}

void TClassResults::layOut(QWidget* c) {
    // The three rows over the table, left to right: a control with its caption, if any, and how
    // much of the spare width it takes.
    struct RowItem {
        const char16_t* caption;
        QWidget* control;
        int stretch = 0;
    };
    // Builds one horizontal row. A caption becomes a buddy label placed just before its control.
    const auto row = [c](std::initializer_list<RowItem> items) {
        auto* line = new QHBoxLayout;
        for (const RowItem& item : items) {
            if (item.caption)
                line->addWidget(look::buddyLabel(c, QString::fromUtf16(item.caption), item.control));
            line->addWidget(item.control, item.stretch);
        }
        return line;
    };
    QHBoxLayout* filters = row({{u"Группа:", GroupFilter},
                                {u"Тест:", TestFilter, 1},
                                {u"С:", DateFrom},
                                {u"по:", DateTo},
                                {u"Имя:", NameFilter, 1}});
    QHBoxLayout* actions = row({{nullptr, RemarksOnly},
                                {nullptr, LoadState, 1},
                                {nullptr, RosterButton},
                                {nullptr, RefreshButton},
                                {nullptr, ExportButton}});
    QHBoxLayout* top = row({{nullptr, FolderState, 1}, {u"Семестр:", TermFilter}, {nullptr, NewTermButton}});
    // From top to bottom: the folder and term row, the filters, the actions, then the splitter.
    auto* column = new QVBoxLayout(c);
    column->addLayout(top);
    column->addLayout(filters);
    column->addLayout(actions);
    // The figures per question take half the height: a test's dozen questions show without scrolling.
    auto* split = new QSplitter(Qt::Vertical, c);
    split->setObjectName(QStringLiteral("ClassSplit"));
    split->setChildrenCollapsible(false);
    split->addWidget(ResultsTable);
    split->addWidget(m_tabs);
    // Equal stretch factors give the table and the tabs half the height each.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    column->addWidget(split, 1);
}

void TClassResults::connectHandlers() {
    // While a load runs, the timer ticks every 100 ms and updates the progress text. updateState
    // stops it once the load is over.
    m_progress = new QTimer(this);
    m_progress->setInterval(100);
    platform::connectHandler(m_progress, &QTimer::timeout, this, &TClassResults::updateState);
    // Reloads the folder being shown, not the one in the settings.
    platform::connectHandler(RefreshButton, &QPushButton::clicked, this, [this] { reload(m_folder); });
    platform::connectHandler(ExportButton, &QPushButton::clicked, this, &TClassResults::ExportButtonClick);
    // Every filter control goes through filtersChanged. Typing in the name box filters again on
    // each keystroke, one pass each.
    for (QComboBox* box : {GroupFilter, TestFilter})
        connect(box, &QComboBox::currentIndexChanged, this, &TClassResults::filtersChanged);
    for (QDateEdit* edit : {DateFrom, DateTo})
        connect(edit, &QDateEdit::dateChanged, this, &TClassResults::filtersChanged);
    connect(NameFilter, &QLineEdit::textChanged, this, &TClassResults::filtersChanged);
    connect(RemarksOnly, &QCheckBox::toggled, this, &TClassResults::filtersChanged);
    connect(ResultsTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TClassResults::showRemarks);
    platform::connectHandler(ResultsTable, &QTableView::doubleClicked, this, &TClassResults::showRun);
    // The views by student are made when they are looked at: a filter change stays one pass.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        updateStudents();
        updateMissing();
    });
    platform::connectHandler(RosterButton, &QPushButton::clicked, this, [this] {
        const QString path = classui::chooseRosterFile(this);
        if (!path.isEmpty())
            importRoster(path);
    });
    // activated fires only on the teacher's choice, not when showLoaded clears and refills the
    // list, so refilling starts no load. Picking the folder already shown does nothing.
    connect(TermFilter, &QComboBox::activated, this, [this](int index) {
        const QString folder = TermFilter->itemData(index).toString();
        if (!folder.isEmpty() && folder != m_folder)
            reload(folder);
    });
    platform::connectHandler(NewTermButton, &QPushButton::clicked, this, [this] {
        // The suggested name carries the current year and month.
        const QString name = classui::askTermName(
            this, QStringLiteral("Семестр %1").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM"))));
        if (!name.trimmed().isEmpty())
            newTerm(name);
    });
}

// The limits are the teacher's: kept in the settings file ([Class] MarkLimits), written off this
// thread, as another copy may hold the file's lock.
void TClassResults::keepMarkLimits() {
    // A single-shot timer that every change restarts, so the limits are written 500 ms after the
    // last change rather than on every step of a spin box.
    m_keepLimits = new QTimer(this);
    m_keepLimits->setSingleShot(true);
    m_keepLimits->setInterval(500);
    connect(m_keepLimits, &QTimer::timeout, this, [this] {
        // Written as "85,70,50", the form showLoaded splits on commas when it reads the setting
        // back.
        const QString limits = QStringLiteral("%1,%2,%3")
                                   .arg(Mark5Limit->value())
                                   .arg(Mark4Limit->value())
                                   .arg(Mark3Limit->value());
        // The write runs off this thread, and its completion does nothing.
        m_keepingLimits.add(
            [program = teacher::programFolder(), limits] {
                try {
                    teacher::writeSetting(program, "Class", "MarkLimits", limits);
                } catch (...) {
                    // Not kept: the limits hold for this session, and the next change tries again.
                }
            },
            [] {});
    });
    // A change updates the student marks at once and restarts the write timer. qOverload<> picks
    // QTimer::start with no arguments.
    for (QSpinBox* box : {Mark5Limit, Mark4Limit, Mark3Limit}) {
        connect(box, &QSpinBox::valueChanged, this, &TClassResults::updateStudents);
        connect(box, &QSpinBox::valueChanged, m_keepLimits, qOverload<>(&QTimer::start));
    }
}

// A load still running is told to stop; it finishes on its own and its result goes nowhere.
TClassResults::~TClassResults() = default;

bool TClassResults::isLoading() const {
    return m_loading.running();
}

// Called with no folder, the load reads the results folder from the settings.
void TClassResults::FormShow() {
    reload();
}

// A non-spontaneous hide, such as a close, stops the running load and the assignment check. Hides
// from the window system, such as minimising, let them go on.
void TClassResults::hideEvent(QHideEvent* event) {
    TForm::hideEvent(event);
    // A minimised window is still open: what it reads goes on, and shows when it is restored.
    if (event->spontaneous())
        return;
    m_loading.stop();
    AssignmentCheck->stop();
}

// Each load gets fresh counters, so a previous load still finishing writes only to its own. Every
// input is captured by value, so the background work touches no widget.
void TClassResults::reload(const QString& folder) {
    m_done = std::make_shared<std::atomic_int>(0);
    m_total = std::make_shared<std::atomic_int>(0);
    m_loading.start(
        [folder, programFolder = teacher::programFolder(), outbox = m_session.classDelivery().outbox(),
         roster = classui::rosterPath(), done = m_done, total = m_total](const std::atomic<bool>& cancel) {
            Loaded loaded;
            loaded.folder = folder;
            // The count of records still waiting in the outbox, shown next to the folder.
            loaded.waiting = quiz::waitingRecords(outbox);
            try {
                if (QFileInfo::exists(roster))
                    loaded.roster = quiz::readRoster(roster);
            } catch (const quiz::RecordError&) {
                // A list that cannot be read is as none: the teacher imports it again.
            }
            try {
                // An empty folder means the folder in the settings, which is the case for FormShow
                // and after a new term.
                if (loaded.folder.isEmpty())
                    loaded.folder = quiz::readResultsFolderSetting(programFolder);
            } catch (const PlatformError& e) {
                loaded.error = e.message();
                return loaded;
            }
            try {
                loaded.markLimits = teacher::readSetting(programFolder, "Class", "MarkLimits");
            } catch (const PlatformError&) {
            }
            // With no folder, there is nothing more to load. showLoaded then shows that the folder
            // is not set.
            if (loaded.folder.isEmpty())
                return loaded;
            try {
                if (const QString root = quiz::readTermsRootSetting(programFolder); !root.isEmpty())
                    loaded.terms = quiz::termFolders(root);
            } catch (const PlatformError&) {
                // The results folder was read from the same file a moment ago; without the root
                // only the term shown is offered.
            }
            // The progress callback stores into the atomics that updateState reads on a timer.
            loaded.results = quiz::loadClassFolder(loaded.folder, &cancel, [done, total](int d, int t) {
                *done = d;
                *total = t;
            });
            // Test versions are kept in a shared_ptr, so the window holds them after the load, for
            // showRun and updateQuestions.
            auto versions =
                std::make_shared<quiz::TestVersions>(quiz::loadTestVersions(programFolder, &cancel));
            // The check writes its remarks into the records before they are prepared for the
            // table.
            quiz::checkRecords(loaded.results.records, *versions);
            loaded.versions = std::move(versions);
            // prepareRecords runs here as well, so the window's thread only takes the finished
            // set.
            loaded.set = classui::prepareRecords(std::move(loaded.results.records));
            return loaded;
        },
        [this](const Loaded& loaded) { showLoaded(loaded); });
    // Starts the progress ticks and shows the first progress text at once.
    m_progress->start();
    updateState();
    platform::announceChange(LoadState);
}

// While loading, shows "done of total". Afterwards it stops the timer and shows the summary, or a
// notice that no folder is set.
void TClassResults::updateState() {
    if (isLoading()) {
        LoadState->setText(QStringLiteral("Загрузка… %1 из %2").arg(m_done->load()).arg(m_total->load()));
        return;
    }
    m_progress->stop();
    if (m_folder.isEmpty()) {
        platform::setLiveText(LoadState, QStringLiteral("Папка результатов класса не задана."));
        return;
    }
    platform::setLiveText(
        LoadState, QStringLiteral("Записей: %1, показано: %2, с замечаниями: %3, нечитаемых файлов: %4")
                       .arg(m_model->total())
                       .arg(m_model->rowCount())
                       .arg(m_model->set() ? m_model->set()->remarked : 0)
                       .arg(m_problems));
}

// Called with the load's result. It updates the folder line, reports any error, and still goes on
// with whatever was loaded.
void TClassResults::showLoaded(Loaded loaded) {
    m_folder = loaded.folder;
    FolderState->setText(
        QStringLiteral("Папка результатов: %1. С этого компьютера ждут отправки: %2")
            .arg(m_folder.isEmpty() ? QStringLiteral("не задана") : QDir::toNativeSeparators(m_folder),
                 QString::number(loaded.waiting)));
    if (!loaded.error.isEmpty())
        platform::showErrorReport(loaded.error, this);

    // Filter choices first, quietly; the model is filled once. A choice still offered stays.
    std::shared_ptr<const classui::RecordSet> set = loaded.set ? loaded.set : classui::prepareRecords({});
    // Signals are blocked so that clearing and refilling the controls does not call filtersChanged
    // over and over. The model is filled once, at the end.
    for (QObject* o : std::initializer_list<QObject*>{GroupFilter, TestFilter, DateFrom, DateTo})
        o->blockSignals(true);
    // The group is kept by its name. If it is no longer offered, findText gives -1, and qMax turns
    // that into 0, the "all" entry.
    const QString keepGroup = GroupFilter->currentIndex() > 0 ? GroupFilter->currentText() : QString();
    GroupFilter->clear();
    GroupFilter->addItem(kAll);
    GroupFilter->addItems(set->groups);
    GroupFilter->setCurrentIndex(qMax(0, GroupFilter->findText(keepGroup)));
    // The test is kept by its data, the file and hash pair, so a changed caption still matches the
    // same test.
    const QVariant keepTest = TestFilter->currentData();
    TestFilter->clear();
    TestFilter->addItem(kAll);
    for (const classui::TestKey& test : set->tests)
        TestFilter->addItem(test.text, QStringList{test.file, test.sha});
    TestFilter->setCurrentIndex(qMax(0, TestFilter->findData(keepTest)));
    const QDate today = QDate::currentDate();
    // The range runs from the first record's day to the later of the last record's day and today.
    // With no records, both dates are today.
    DateFrom->setDate(set->first.isValid() ? set->first : today);
    DateTo->setDate(set->last.isValid() ? qMax(set->last, today) : today);
    for (QObject* o : std::initializer_list<QObject*>{GroupFilter, TestFilter, DateFrom, DateTo})
        o->blockSignals(false);

    // Kept for showRun and updateQuestions, which look up test versions by hash.
    m_versions = loaded.versions;
    m_roster = loaded.roster;
    AssignmentCheck->setRecords(set->records, teacher::programFolder(), m_roster);
    // Used only when the setting has exactly three parts. Each part that parses as an integer
    // replaces its box's value. For example, "80, 65,40" is trimmed to 80, 65 and 40. The blocker
    // keeps the change from rebuilding marks or starting the write timer.
    if (const QStringList limits = loaded.markLimits.split(u','); limits.size() == 3) {
        QSpinBox* boxes[] = {Mark5Limit, Mark4Limit, Mark3Limit};
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            const int value = limits[i].trimmed().toInt(&ok);
            if (ok) {
                const QSignalBlocker quiet(boxes[i]);
                boxes[i]->setValue(value);
            }
        }
    }
    TermFilter->clear();
    // Without a term list, the folder shown is the only entry.
    if (loaded.terms.isEmpty() && !m_folder.isEmpty())
        loaded.terms << m_folder;
    // When there are several terms, the first entry gets a fixed caption; the others show their
    // folder name. Each entry's data holds the full path.
    for (int i = 0; i < loaded.terms.size(); ++i)
        TermFilter->addItem(i == 0 && loaded.terms.size() > 1 ? QStringLiteral("(до семестров)")
                                                              : QFileInfo(loaded.terms[i]).fileName(),
                            loaded.terms[i]);
    // Selects the folder shown, or the first entry when it is not in the list.
    TermFilter->setCurrentIndex(qMax(0, TermFilter->findData(m_folder)));
    // filterOf reads the controls that were just refilled, so the model is filled once, already
    // filtered.
    m_model->setRecords(std::move(set), filterOf(*this));
    // The count is taken before the list is moved into the model.
    m_problems = int(loaded.results.problems.size());
    m_problemModel->setProblems(std::move(loaded.results.problems));
    updateQuestions();
    updateState();
    emit loadFinished();
}

// The model is filtered first, then the views read its new rows, and last the counts are shown.
void TClassResults::filtersChanged() {
    m_model->setFilter(filterOf(*this));
    updateQuestions();
    updateStudents();
    updateMissing();
    updateState();
}

// Groups the shown rows by student and test version. A student is known by account, or by shown
// name when there is no account, so "ivanov\nk.tst\n<hash>" keys one row.
void TClassResults::updateStudents() {
    if (m_tabs->currentWidget() != StudentTable->parentWidget())
        return;
    QHash<QString, int> place; // student and test -> row
    QList<classui::StudentModel::Row> rows;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const quiz::ClassRecord& r = m_model->record(i);
        const QString key =
            (r.account.isEmpty() ? m_model->name(i) : r.account) + u'\n' + r.testFile + u'\n' + r.testSha256;
        auto it = place.constFind(key);
        if (it == place.cend()) {
            it = place.insert(key, int(rows.size()));
            classui::StudentModel::Row row;
            row.name = m_model->name(i);
            row.account = r.account;
            row.group = r.student[quiz::Group];
            row.test = r.testTitle;
            rows << row;
        }
        classui::StudentModel::Row& row = rows[*it];
        // best is the highest percent. last follows the latest end time, and for equal times the
        // first one seen stays.
        const double percent = quiz::percentRight(r);
        ++row.attempts;
        row.best = std::max(row.best, percent);
        if (!row.lastTime.isValid() || r.finished > row.lastTime) {
            row.lastTime = r.finished;
            row.last = percent;
        }
    }
    // Rows are ordered by name, then by test title, whatever order the table shows.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        const int byName = QString::localeAwareCompare(a.name, b.name);
        return byName != 0 ? byName < 0 : QString::localeAwareCompare(a.test, b.test) < 0;
    });
    m_studentModel->setRows(std::move(rows), {Mark5Limit->value(), Mark4Limit->value(), Mark3Limit->value()});
}

// Lists the roster students with no shown record. This needs a roster and one chosen test;
// otherwise the list shows one line that says which is missing.
void TClassResults::updateMissing() {
    if (m_tabs->currentWidget() != MissingList)
        return;
    MissingList->clear();
    if (m_roster.isEmpty()) {
        MissingList->addItem(QStringLiteral("Список группы не загружен (кнопка «Список группы…»)."));
        return;
    }
    if (TestFilter->currentIndex() <= 0) {
        MissingList->addItem(QStringLiteral("Выберите тест."));
        return;
    }
    const QString group = GroupFilter->currentIndex() > 0 ? GroupFilter->currentText() : QString();
    QList<quiz::RosterStudent> listed;
    // With a group chosen, roster students of that group are kept, together with those who have no
    // group at all.
    for (const quiz::RosterStudent& s : std::as_const(m_roster))
        if (group.isEmpty() || s.group.isEmpty() || s.group == group)
            listed << s;
    const QList<quiz::RosterStudent> missing =
        quiz::missingStudents(listed, m_model->rowCount(), [this](qsizetype row) -> const quiz::ClassRecord& {
            return m_model->record(int(row));
        });
    if (missing.isEmpty())
        MissingList->addItem(QStringLiteral("Тест прошли все студенты списка."));
    for (const quiz::RosterStudent& s : missing)
        MissingList->addItem(QStringList{s.surname, s.givenName, s.patronymic}.join(u' ').simplified() +
                             (s.group.isEmpty() ? QString() : QStringLiteral(", ") + s.group) +
                             (s.account.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(s.account)));
}

// The button is disabled until the outcome arrives, so only one new term is made at a time.
void TClassResults::newTerm(const QString& name) {
    setCursor(Qt::BusyCursor);
    NewTermButton->setEnabled(false);
    // The outcome: the new folder, or a line break and why not.
    m_termMaking.start(
        [name, program = teacher::programFolder(), shown = m_folder] {
            try {
                QString root = quiz::readTermsRootSetting(program);
                if (root.isEmpty())
                    root = quiz::readResultsFolderSetting(program);
                if (root.isEmpty())
                    root = shown;
                if (root.isEmpty())
                    return QStringLiteral("\nПапка результатов класса не задана.");
                const QString folder = quiz::makeTermFolder(root, name);
                quiz::writeTermsRootSetting(program, root);
                quiz::writeResultsFolderSetting(program, folder);
                return folder;
            } catch (...) {
                return u'\n' + currentErrorText();
            }
        },
        [this](const QString& outcome) {
            unsetCursor();
            NewTermButton->setEnabled(true);
            // An outcome that starts with a newline is an error, and its text is what follows the
            // first newline.
            if (!outcome.startsWith(u'\n')) {
                platform::showPlainMessage(
                    QStringLiteral("Новый семестр: результаты тестов будут собираться в папке\n%1")
                        .arg(outcome),
                    this);
                // reload() with no folder reads the setting just written, so the window shows the
                // new term.
                reload();
                emit termMade();
            } else {
                platform::showErrorReport(outcome.section(u'\n', 1), this);
            }
        });
}

// imported is shared between the work and its completion: the work fills it, and the completion
// adopts it only on success.
void TClassResults::importRoster(const QString& path) {
    setCursor(Qt::BusyCursor);
    RosterButton->setEnabled(false);
    auto imported = std::make_shared<QList<quiz::RosterStudent>>();
    m_rosterImport.start(
        [path, imported, keep = classui::rosterPath()] {
            try {
                *imported = quiz::readRoster(path);
                // An empty list is refused, so it never replaces a roster.
                if (imported->isEmpty())
                    return QStringLiteral("В списке группы «%1» нет ни одного студента.").arg(path);
                // A copy is saved at rosterPath, where the next reload finds it.
                textfile::writeBytes(keep, quiz::rosterCsv(*imported));
                return QString();
            } catch (const quiz::RecordError& e) {
                return QStringLiteral("Список группы «%1» не прочитан: %2").arg(path, e.reason);
            } catch (...) {
                return currentErrorText();
            }
        },
        [this, imported](const QString& error) {
            unsetCursor();
            RosterButton->setEnabled(true);
            if (!error.isEmpty()) {
                platform::showErrorReport(error, this);
                return;
            }
            // The roster is replaced only after a successful read and save.
            m_roster = *imported;
            updateMissing();
            // Who is not on the new list is a remark of the assignments' check.
            if (m_model->set())
                AssignmentCheck->setRecords(m_model->set()->records, teacher::programFolder(), m_roster);
            emit rosterChanged();
        });
}

// Copies the records of the shown rows, in display order. exportTo writes this list.
QList<quiz::ClassRecord> TClassResults::shownRecords() const {
    QList<quiz::ClassRecord> shown;
    shown.reserve(m_model->rowCount());
    for (int row = 0; row < m_model->rowCount(); ++row)
        shown << m_model->record(row);
    return shown;
}

// Shows the current record's remarks, or a line saying there are none, and always ends with the
// file and its owner. The owner's number stands in when its name is empty.
void TClassResults::showRemarks() {
    RemarkList->clear();
    const QModelIndex current = ResultsTable->currentIndex();
    if (!current.isValid())
        return;
    const quiz::ClassRecord& r = m_model->record(current.row());
    if (r.remarks.isEmpty())
        RemarkList->addItem(QStringLiteral("Проверки не нашли замечаний."));
    for (const quiz::RecordRemark& remark : r.remarks)
        RemarkList->addItem(remark.text);
    RemarkList->addItem(
        QStringLiteral("Файл: %1, владелец: %2")
            .arg(r.file.name, r.file.ownerName.isEmpty() ? QString::number(r.file.owner) : r.file.ownerName));
}

// Opens a dialog with the run's answers. The question texts appear only when the record's test
// version is found by its hash; otherwise runLines gets null and the heading says the texts are
// not shown.
void TClassResults::showRun(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const quiz::ClassRecord& r = m_model->record(index.row());
    const quiz::TestFile* test = nullptr;
    if (m_versions)
        if (const auto it = m_versions->bySha256.constFind(r.testSha256); it != m_versions->bySha256.cend())
            test = &*it;
    const QList<quiz::RunLine> lines = quiz::runLines(r, test);

    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("RunDetail"));
    // The dialog is not modal and deletes itself on close, so several can be open at once.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("%1 — %2").arg(m_model->name(index.row()), r.testTitle));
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
    // Variant 0 means no answer. For example, (2, "") gives "2", and (2, "Да") gives "2. Да".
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
            // The outcome column is green for right and red for wrong.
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

// The scope guard hands the chart its data on every exit, so with no test chosen the charts are
// cleared too. The "all" entry has no data, so its hash reads as empty.
void TClassResults::updateQuestions() {
    QuestionTable->setRowCount(0);
    const QString testSha = TestFilter->currentData().toStringList().value(1);
    classui::ChartData chart;
    const auto showChart = qScopeGuard([&] { m_charts->setData(chart); });
    if (testSha.isEmpty())
        return;
    chart.test = TestFilter->currentText();
    // Ten bins of 10 points each. 57.5 goes to bin 5, and 100 gives 10, which is clamped into bin
    // 9.
    for (int row = 0; row < m_model->rowCount(); ++row)
        ++chart.bins[size_t(std::clamp(int(quiz::percentRight(m_model->record(row)) / 10), 0, 9))];
    // Only the records of the one test chosen; a question's index means nothing across tests.
    const QList<quiz::QuestionStats> stats =
        quiz::questionStats(m_model->rowCount(), [this](qsizetype row) -> const quiz::ClassRecord& {
            return m_model->record(int(row));
        });
    const quiz::TestFile* test = nullptr;
    if (m_versions)
        if (const auto it = m_versions->bySha256.constFind(testSha); it != m_versions->bySha256.cend())
            test = &*it;
    QuestionTable->setRowCount(int(stats.size()));
    const QLocale& locale = classui::russianNumbers();
    const auto share = [&locale](int part, int whole) {
        return locale.toString(whole ? 100.0 * part / whole : 0.0, 'f', 1) + QStringLiteral(" %");
    };
    for (int i = 0; i < stats.size(); ++i) {
        const quiz::QuestionStats& s = stats[i];
        // The share of right answers, between 0 and 1. A question shown to no one gets 0.
        chart.rightShare << (s.shown ? double(s.right) / s.shown : 0.0);
        chart.questionLabels << QString::number(s.index + 1);
        // The text is used only when the version is known and the index falls inside its
        // questions.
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
        // For example, 7 right of 9 shown gives "77,8 % (7 из 9)".
        cell(1, QStringLiteral("%1 (%2 из %3)").arg(share(s.right, s.shown)).arg(s.right).arg(s.shown));
        // Variants 1 to 3 are counted from s.chosen by number. The right one gets a check mark and
        // bold type. Without the test text, a variant shows its number.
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

// Writes the shown rows as CSV. When one test is chosen (the chart's test is set only then), it
// also writes two PNG images beside the file. A PlatformError is reported, and false is returned.
bool TClassResults::exportTo(const QString& path) {
    try {
        textfile::writeBytes(path, quiz::classCsv(shownRecords()));
        // With one test chosen its pictures go beside the table.
        if (!m_charts->data().test.isEmpty()) {
            // "C:/x/итоги.csv" gives the base "C:/x/итоги", so the images become
            // "C:/x/итоги-проценты.png" and "C:/x/итоги-вопросы.png".
            const QString base = QFileInfo(path).path() + u'/' + QFileInfo(path).completeBaseName();
            for (const auto& [suffix, image] :
                 {std::pair{QStringLiteral("-проценты.png"), classui::histogramImage(m_charts->data())},
                  std::pair{QStringLiteral("-вопросы.png"), classui::questionsImage(m_charts->data())}})
                if (!image.save(base + suffix, "PNG"))
                    throw EFCreateError(base + suffix, QString::fromUtf16(platformtext::AccessDenied));
        }
        return true;
    } catch (const PlatformError& e) {
        platform::showErrorReport(e.message(), this);
        return false;
    }
}

void TClassResults::ExportButtonClick() {
    // An empty path is a cancel, and nothing is written.
    const QString path = classui::chooseSaveFile(this);
    if (!path.isEmpty())
        exportTo(path);
}
