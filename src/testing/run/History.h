#pragma once
#include "Form.h"
#include "OffThread.h"

#include <QTimer>

#include <atomic>
#include <memory>

class FindDialog;
class HistoryListModel;
class QAction;
class QListView;
class QPlainTextEdit;

namespace quiz {
class TestingSession;
}

// "История", a view of the session's history log: the log as a list, clearing it, and a search
// over a copy of it put out in the search box. The list decodes only the lines it shows, so a log
// of a million lines costs its bytes and nothing per line on this side. A long log is put out in
// the background: its text is made off this thread and poured into the box a slice per turn of
// the event loop, so the window keeps answering; "Найти" waits until the box is full.
class THistory : public TForm {
    Q_OBJECT
public:
    explicit THistory(quiz::TestingSession& session, QWidget* parent = nullptr);
    ~THistory() override;

    void FormCreate() override;

    // The link on the testing tab: shows the window and has the log read in the background; the
    // list says "Загрузка…" meanwhile. A log that cannot be read is reported and the window
    // hidden.
    void showHistory();

    // The list's texts; all of them are decoded, so for tests and small logs.
    QStringList items() const;
    qsizetype itemCount() const;
    qsizetype searchPosition() const { return m_searchPosition; }
    // A find-next is looking through the search box's text in the background.
    bool searching() const { return m_searching.running(); }
    // The log is still being put out into the search box.
    bool puttingOut() const { return m_puttingOut; }
    FindDialog* findDialog() const { return m_findDialog; }

public slots:
    void N1Click();
    void N3Click();
    void N4Click();
    void FindDialog1Find();

protected:
    void FormShow() override;

private:
    void sessionHistoryChanged();
    // Where a find-next found its text (at < 0: nowhere).
    struct Found {
        qsizetype at = -1;
        qsizetype length = 0;
    };
    void searchEnded(const Found& found);
    // Ends a put-out under way; its text is not wanted any more.
    void stopPuttingOut();
    void startFilling(const QString& text);
    void fillStep();
    void puttingOutEnded();

    quiz::TestingSession& m_session;
    QListView* m_list = nullptr;
    HistoryListModel* m_items = nullptr;
    // The search box's text as the find searches it, shared with the search under way.
    QString m_searchText;
    // A press while a search runs makes that search's answer void.
    platform::OffThread m_searching{this};
    // A long put-out: the text being made, then the part of it not yet in the box.
    platform::OffThread m_building{this};
    QTimer m_fill;
    qsizetype m_filled = 0;
    // From the start of a long put-out until the box is full or the put-out is stopped; the
    // text may be made already while its first slice waits for its turn.
    bool m_puttingOut = false;
    QPlainTextEdit* m_search = nullptr;
    QAction* m_putOut = nullptr;
    QAction* m_find = nullptr;
    FindDialog* m_findDialog = nullptr;
    qsizetype m_searchPosition = 0;
};

extern THistory* History;
