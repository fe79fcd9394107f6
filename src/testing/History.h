#pragma once
#include "Form.h"

class FindDialog;
class QAction;
class QListView;
class QStringListModel;
class QTextEdit;

// "История", a view of the session's history log: the log as a list, clearing it, and a search
// over a copy of it put out in the search box.
class THistory : public TForm {
    Q_OBJECT
public:
    explicit THistory(QWidget* parent = nullptr);

    void FormCreate() override;

    // The link on the testing tab: shows the window and has the log read in the background; the
    // list says "Загрузка…" meanwhile. A log that cannot be read is reported and the window
    // hidden.
    void showHistory();

    QStringList items() const;
    qsizetype searchPosition() const { return m_searchPosition; }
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
    void setItems(const QStringList& items);

    QListView* m_list = nullptr;
    QStringListModel* m_items = nullptr;
    QTextEdit* m_search = nullptr;
    QAction* m_putOut = nullptr;
    QAction* m_find = nullptr;
    FindDialog* m_findDialog = nullptr;
    qsizetype m_searchPosition = 0;
};

extern THistory* History;
