#pragma once
#include "Form.h"
#include "HistoryLog.h"

class FindDialog;
class QAction;
class QListView;
class QStringListModel;
class QTextEdit;

// "История": the log as a list, clearing it, and a search over a copy of it put out in the
// search box.
class THistory : public TForm {
    Q_OBJECT
public:
    explicit THistory(QWidget* parent = nullptr);

    void FormCreate() override;

    // End of a test run: reloads the list from the log, adds the result line for the student on
    // the student tab and writes the log. Throws EFOpenError when the log cannot be read (nothing
    // written) or EFCreateError when it cannot be written (the line stays in the list only); the
    // caller lets the error end its handler.
    void writeResultLine(const QString& testTitle, int rightAnswers);
    // The link on the testing tab: loads the log into the list and shows the window. A log that
    // cannot be read is reported and the window stays hidden.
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
    void setItems(const QStringList& items);

    history::HistoryLog m_log;
    QListView* m_list = nullptr;
    QStringListModel* m_items = nullptr;
    QTextEdit* m_search = nullptr;
    QAction* m_find = nullptr;
    FindDialog* m_findDialog = nullptr;
    qsizetype m_searchPosition = 0;
};

extern THistory* History;
