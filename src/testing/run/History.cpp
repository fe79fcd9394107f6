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
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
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

// A log of at most this many lines is put out at once; a longer one is poured into the search box
// this many lines per turn of the event loop (a few milliseconds each).
constexpr qsizetype kLinesAtOnce = 5000;

// The lines as the search box gives them back: each line followed by a line break. A character
// the box would take as the end of a paragraph becomes that line break, and a no-break space a
// space, so the text is the box's own text character for character and a match found in it is
// selected at the same place in the box. Gives up, returning nothing, once `stop` is set.
QString putOutText(const history::LogLines& lines, const std::atomic_bool* stop = nullptr) {
    QString text;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (stop && i % 1024 == 0 && stop->load(std::memory_order_relaxed))
            return {};
        const qsizetype start = text.size();
        text += lines.line(i);
        for (QChar *c = text.data() + start, *end = text.data() + text.size(); c != end; ++c) {
            switch (c->unicode()) {
            case u'\r':
            case u'\n':
            case QChar::ParagraphSeparator:
            case QChar::LineSeparator:
            case 0xFDD0: // the document's marks of a frame's start and end
            case 0xFDD1:
                *c = u'\n';
                break;
            case QChar::Nbsp:
                *c = u' ';
                break;
            default:
                break;
            }
        }
        text += u'\n';
    }
    return text;
}

void paintWhite(QWidget* w) {
    look::setBaseBackground(w, look::clWindow());
    look::setBackground(w, look::clWindow());
}
} // namespace

THistory::THistory(quiz::TestingSession& session, QWidget* parent)
    : TForm(QStringLiteral("History"), QStringLiteral("История"), parent), m_session(session) {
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
    m_list->setAccessibleName(QStringLiteral("История тестирования"));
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

    // Plain text, laid out only where it is seen: a log of a million lines fits.
    m_search = new QPlainTextEdit(client());
    m_search->setObjectName(QStringLiteral("RichEdit1"));
    m_search->setAccessibleName(QStringLiteral("Найденные записи"));
    m_search->setReadOnly(true);
    m_search->setUndoRedoEnabled(false);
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
    m_fill.setInterval(0);
    platform::connectHandler(&m_fill, &QTimer::timeout, this, &THistory::fillStep);

    // The list is the session's copy of the log.
    platform::connectHandler(&m_session, &quiz::TestingSession::historyChanged, this,
                             &THistory::sessionHistoryChanged);
    platform::connectHandler(&m_session, &quiz::TestingSession::historyLoadFailed, this,
                             [this](const QString& message) {
                                 hide();
                                 platform::showErrorReport(message, this);
                             });
    sessionHistoryChanged();
}

THistory::~THistory() {
    stopPuttingOut();
}

void THistory::FormCreate() {
    FormShow();
}

void THistory::FormShow() {
    stopPuttingOut();
    m_search->clear();
    m_find->setEnabled(false);
    // A search still running looked through the text that is gone.
    m_searchText.clear();
    m_searching.stop();
}

QStringList THistory::items() const {
    return m_items->lines().toList();
}

qsizetype THistory::itemCount() const {
    return m_items->lines().size();
}

void THistory::sessionHistoryChanged() {
    const bool loading = m_session.historyLoading();
    history::LogLines shown;
    if (loading)
        shown.append(kLoading);
    m_items->setLines(loading ? shown : m_session.history());
    // Nothing to put out until the log is there.
    m_putOut->setEnabled(!loading);
}

void THistory::showHistory() {
    m_session.loadHistory();
    showOrRaise();
}

void THistory::N1Click() {
    m_session.clearHistory();
}

void THistory::N3Click() {
    stopPuttingOut();
    // New data: the next search starts at its beginning, and one under way is void.
    m_searchPosition = 0;
    m_searching.stop();
    const history::LogLines lines = m_items->lines();
    if (lines.size() <= kLinesAtOnce) {
        m_searchText = putOutText(lines);
        m_search->setPlainText(m_searchText);
        m_find->setEnabled(true);
        return;
    }
    // A long log: its text is made in the background while the box says so. The find dialog
    // looked through the old data, so it goes until "Найти" is there again.
    m_searchText.clear();
    m_find->setEnabled(false);
    m_findDialog->hide();
    m_search->setPlainText(kLoading);
    m_search->viewport()->setCursor(Qt::BusyCursor);
    m_puttingOut = true;
    m_building.start([lines](const std::atomic<bool>& stop) { return putOutText(lines, &stop); },
                     [this](const QString& text) { startFilling(text); });
}

void THistory::stopPuttingOut() {
    m_building.stop();
    m_fill.stop();
    m_puttingOut = false;
    m_search->viewport()->unsetCursor();
}

void THistory::startFilling(const QString& text) {
    m_searchText = text;
    m_filled = 0;
    m_search->clear();
    m_fill.start();
}

void THistory::fillStep() {
    // The next slice ends after kLinesAtOnce line breaks, or with the text.
    qsizetype end = m_filled;
    for (qsizetype n = 0; n < kLinesAtOnce && end < m_searchText.size(); ++n) {
        const qsizetype lineEnd = m_searchText.indexOf(u'\n', end);
        end = lineEnd < 0 ? m_searchText.size() : lineEnd + 1;
    }
    const QString slice = m_searchText.sliced(m_filled, end - m_filled);
    if (m_filled == 0) {
        // The box's own cursor stays at the start; later slices go after it.
        m_search->setPlainText(slice);
    } else {
        QTextCursor tail(m_search->document());
        tail.movePosition(QTextCursor::End);
        tail.insertText(slice);
    }
    m_filled = end;
    if (m_filled >= m_searchText.size())
        puttingOutEnded();
}

void THistory::puttingOutEnded() {
    m_fill.stop();
    m_puttingOut = false;
    m_search->viewport()->unsetCursor();
    m_find->setEnabled(true);
}

void THistory::N4Click() {
    m_findDialog->execute();
    // The search box's place in the client area, taken as a point on the screen.
    m_findDialog->setPosition(QPoint(m_search->x() + m_search->width(), m_search->y()));
}

void THistory::FindDialog1Find() {
    const QString needle = m_findDialog->findText();
    // The data of a long log is long: it is looked through off this thread.
    m_searching.start(
        [text = m_searchText, needle, from = m_searchPosition] {
            const qsizetype at = needle.isEmpty() ? -1 : text.indexOf(needle, from, Qt::CaseInsensitive);
            return Found{at, needle.size()};
        },
        [this](const Found& found) { searchEnded(found); });
}

void THistory::searchEnded(const Found& found) {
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
