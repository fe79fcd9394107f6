#include "History.h"

#include "ConnectHandler.h"
#include "FindDialog.h"
#include "Look.h"
#include "MessageBox.h"
#include "PlatformErrors.h"
#include "StudentTab.h"

#include <QBoxLayout>
#include <QListView>
#include <QMenuBar>
#include <QStringListModel>
#include <QTextEdit>

THistory* History = nullptr;

namespace {
const QString kNotFound = QStringLiteral("Не удается найти! Проверте правильно ли Вы ввели слово");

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
    QAction* putOut = search->addAction(QStringLiteral("Вывести данные для поиска"));
    putOut->setObjectName(QStringLiteral("N3"));
    platform::connectHandler(putOut, &QAction::triggered, this, &THistory::N3Click);
    m_find = search->addAction(QStringLiteral("Найти"));
    m_find->setObjectName(QStringLiteral("N4"));
    platform::connectHandler(m_find, &QAction::triggered, this, &THistory::N4Click);

    setClientSize(695, 391);
    setBorder(Border::ToolWindow);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clBtnFace());

    m_items = new QStringListModel(this);
    m_list = new QListView(client());
    m_list->setObjectName(QStringLiteral("ListBox1"));
    m_list->setModel(m_items);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true);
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
}

void THistory::FormCreate() {
    m_search->clear();
    m_find->setEnabled(false);
}

void THistory::FormShow() {
    m_search->clear();
    m_find->setEnabled(false);
}

QStringList THistory::items() const {
    return m_items->stringList();
}

void THistory::setItems(const QStringList& items) {
    m_items->setStringList(items);
}

void THistory::writeResultLine(const QString& testTitle, int rightAnswers) {
    const QString line =
        history::resultLine(testTitle, studenttab::student(), rightAnswers, QDateTime::currentDateTime());
    try {
        m_log.appendLine(line);
    } catch (const EFCreateError&) {
        // Not written: the list shows the log with the line all the same.
        setItems((m_log.exists() ? m_log.read() : QStringList()) + QStringList{line});
        throw;
    }
    setItems(m_log.read());
}

void THistory::showHistory() {
    QStringList lines;
    try {
        lines = m_log.exists() ? m_log.read() : QStringList{QString::fromUtf16(history::ClearedText)};
    } catch (const PlatformError& e) {
        platform::showErrorReport(e.message(), this);
        return;
    }
    setItems(lines);
    showOrRaise();
}

void THistory::N1Click() {
    m_log.clear();
    setItems({});
}

void THistory::N3Click() {
    QString text;
    for (const QString& item : items())
        text += item + QStringLiteral("\r\n");
    m_search->setPlainText(text);
    m_find->setEnabled(true);
    // New data: the next search starts at its beginning.
    m_searchPosition = 0;
}

void THistory::N4Click() {
    m_findDialog->execute();
    // The search box's place in the client area, taken as a point on the screen.
    m_findDialog->setPosition(QPoint(m_search->x() + m_search->width(), m_search->y()));
}

void THistory::FindDialog1Find() {
    const QString needle = m_findDialog->findText();
    const QString text = m_search->toPlainText();
    const qsizetype at = needle.isEmpty() ? -1 : text.indexOf(needle, m_searchPosition, Qt::CaseInsensitive);
    if (at < 0) {
        // After a reported failure the next search starts from the beginning, so a word lying
        // before the last match can be found again.
        m_searchPosition = 0;
        platform::showPlainMessage(kNotFound, this);
        return;
    }
    QTextCursor cursor = m_search->textCursor();
    cursor.setPosition(int(at));
    cursor.setPosition(int(at + needle.size()), QTextCursor::KeepAnchor);
    m_search->setTextCursor(cursor);
    m_search->ensureCursorVisible();
    m_searchPosition = at + needle.size();
}
