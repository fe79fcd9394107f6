#include "History.h"

#include "ConnectHandler.h"
#include "FindDialog.h"
#include "Look.h"
#include "MessageBox.h"
#include "TestingSession.h"

#include <QAbstractListModel>
#include <QBoxLayout>
#include <QListView>
#include <QMenuBar>
#include <QTextEdit>
#include <QtConcurrent/QtConcurrentRun>
#include <climits>

THistory* History = nullptr;

// The session's list as the list box shows it: a line is decoded when the view asks for it.
class HistoryListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setLines(const history::LogLines& lines) {
        beginResetModel();
        m_lines = lines;
        endResetModel();
    }
    const history::LogLines& lines() const { return m_lines; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(std::min<qsizetype>(m_lines.size(), INT_MAX));
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
            return {};
        return m_lines.line(index.row());
    }

private:
    history::LogLines m_lines;
};

namespace {
const QString kNotFound = QStringLiteral("Не удается найти! Проверте правильно ли Вы ввели слово");
const QString kLoading = QStringLiteral("Загрузка…");

quiz::TestingSession& session() {
    return quiz::TestingSession::program();
}

void paintWhite(QWidget* w) {
    look::setBaseBackground(w, look::clWindow());
    look::setBackground(w, look::clWindow());
}
} // namespace

THistory::THistory(QWidget* parent) : TForm(QStringLiteral("History"), QStringLiteral("История"), parent) {
    setFont(look::tahoma(11));
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(bar);
    QAction* clear = bar->addAction(QStringLiteral("Очистить историю"));
    clear->setObjectName(QStringLiteral("N1"));
    platform::connectHandler(clear, &QAction::triggered, this, &THistory::N1Click);
    QMenu* search = bar->addMenu(QStringLiteral("Поиск"));
    search->setObjectName(QStringLiteral("N2"));
    search->menuAction()->setObjectName(QStringLiteral("N2"));
    m_putOut = search->addAction(QStringLiteral("Вывести данные для поиска"));
    m_putOut->setObjectName(QStringLiteral("N3"));
    platform::connectHandler(m_putOut, &QAction::triggered, this, &THistory::N3Click);
    m_find = search->addAction(QStringLiteral("Найти"));
    m_find->setObjectName(QStringLiteral("N4"));
    platform::connectHandler(m_find, &QAction::triggered, this, &THistory::N4Click);

    setClientSize(695, 391);
    setBorder(Border::ToolWindow);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clBtnFace());

    m_items = new HistoryListModel(this);
    m_list = new QListView(client());
    m_list->setObjectName(QStringLiteral("ListBox1"));
    m_list->setModel(m_items);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true);
    // A log of a million lines is laid out a slice at a time between other events.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(20000);
    paintWhite(m_list);

    auto* strip = new QWidget(client());
    strip->setObjectName(QStringLiteral("SearchStrip"));
    strip->setFixedHeight(9);
    paintWhite(strip);

    m_search = new QTextEdit(client());
    m_search->setObjectName(QStringLiteral("RichEdit1"));
    m_search->setReadOnly(true);
    m_search->setAcceptRichText(false);
    m_search->setFixedHeight(89);
    m_search->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_search->setFont(look::tahoma(11));
    // A match stays marked while the focus is in the find dialog.
    QPalette sp = m_search->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        sp.setColor(QPalette::Inactive, role, sp.color(QPalette::Active, role));
    m_search->setPalette(sp);

    auto* column = new QVBoxLayout(client());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_list, 1);
    column->addWidget(strip);
    column->addWidget(m_search);

    m_findDialog = new FindDialog(this);
    m_findDialog->setObjectName(QStringLiteral("FindDialog1"));
    platform::connectHandler(m_findDialog, &FindDialog::find, this, &THistory::FindDialog1Find);
    platform::connectHandler(&m_searching, &QFutureWatcher<Found>::finished, this, [this] {
        if (m_searching.future().resultCount() > 0)
            searchEnded(m_searching.result());
    });

    // The list is the session's copy of the log.
    platform::connectHandler(&session(), &quiz::TestingSession::historyChanged, this,
                             &THistory::sessionHistoryChanged);
    platform::connectHandler(&session(), &quiz::TestingSession::historyLoadFailed, this,
                             [this](const QString& message) {
                                 hide();
                                 platform::showErrorReport(message, this);
                             });
    sessionHistoryChanged();
}

void THistory::FormCreate() {
    FormShow();
}

void THistory::FormShow() {
    m_search->clear();
    m_find->setEnabled(false);
    // A search still running looked through the text that is gone.
    m_searchText.clear();
    ++m_searchGeneration;
}

QStringList THistory::items() const {
    return m_items->lines().toList();
}

qsizetype THistory::itemCount() const {
    return m_items->lines().size();
}

void THistory::sessionHistoryChanged() {
    const bool loading = session().historyLoading();
    history::LogLines shown;
    if (loading)
        shown.append(kLoading);
    m_items->setLines(loading ? shown : session().history());
    // Nothing to put out until the log is there.
    m_putOut->setEnabled(!loading);
}

void THistory::showHistory() {
    session().loadHistory();
    showOrRaise();
}

void THistory::N1Click() {
    session().clearHistory();
}

void THistory::N3Click() {
    const history::LogLines& lines = m_items->lines();
    QString text;
    for (qsizetype i = 0; i < lines.size(); ++i)
        text += lines.line(i) + QStringLiteral("\r\n");
    m_search->setPlainText(text);
    // The text as the box holds it, which is what the positions of a search count.
    m_searchText = m_search->toPlainText();
    m_find->setEnabled(true);
    // New data: the next search starts at its beginning, and one under way is void.
    m_searchPosition = 0;
    ++m_searchGeneration;
    m_searching.setFuture(QFuture<Found>());
}

void THistory::N4Click() {
    m_findDialog->execute();
    // The search box's place in the client area, taken as a point on the screen.
    m_findDialog->setPosition(QPoint(m_search->x() + m_search->width(), m_search->y()));
}

void THistory::FindDialog1Find() {
    const QString needle = m_findDialog->findText();
    const quint64 generation = ++m_searchGeneration;
    // The data of a long log is long: it is looked through off this thread. A press while a search
    // runs makes that search's answer void.
    m_searching.setFuture(
        QtConcurrent::run([text = m_searchText, needle, from = m_searchPosition, generation] {
            const qsizetype at = needle.isEmpty() ? -1 : text.indexOf(needle, from, Qt::CaseInsensitive);
            return Found{generation, at, needle.size()};
        }));
}

void THistory::searchEnded(const Found& found) {
    if (found.generation != m_searchGeneration)
        return;
    if (found.at < 0) {
        // After a reported failure the next search starts from the beginning, so a word lying
        // before the last match can be found again.
        m_searchPosition = 0;
        platform::showPlainMessage(kNotFound, this);
        return;
    }
    QTextCursor cursor = m_search->textCursor();
    cursor.setPosition(int(found.at));
    cursor.setPosition(int(found.at + found.length), QTextCursor::KeepAnchor);
    m_search->setTextCursor(cursor);
    m_search->ensureCursorVisible();
    m_searchPosition = found.at + found.length;
}
