#pragma once
#include "Form.h"
#include "OffThread.h"
#include "TestCatalog.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace quiz {
class TestingSession;
}

// "Тесты": the data folder's tests in their order, with file, title, questions and encoding; a
// teacher retitles, moves and deletes them there and opens one in the authoring window. Every
// change runs off the window's thread (another copy may hold the numbering lock) and is listed by
// the session at once, so the testing tab and the other teacher windows follow. So does the table:
// whenever the session lists the tests, it reads what their files hold (questions, encoding, faults),
// which the session does not keep.
class TManageTests : public TForm {
    Q_OBJECT
public:
    // `session`'s list follows the changes.
    explicit TManageTests(quiz::TestingSession& session, QWidget* parent = nullptr);

    void setTestFolder(const QString& folder) { m_testFolder = folder; }
    bool working() const { return m_working; }
    // The file number of the selected row, or -1.
    int selectedTest() const;
    void selectTest(int number);

    QTableWidget* TestTable = nullptr;
    QLineEdit* TitleEdit = nullptr;
    QPushButton* RenameButton = nullptr;
    QPushButton* MoveUpButton = nullptr;
    QPushButton* MoveDownButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* OpenButton = nullptr;
    QLabel* ManageState = nullptr;

signals:
    // A reading has ended and the table shows the folder.
    void workFinished();
    // "Открыть": the authoring window should show this file.
    void openRequested(const QString& fileName);

public slots:
    void RenameButtonClick();
    void MoveUpButtonClick();
    void MoveDownButtonClick();
    void DeleteButtonClick();
    void OpenButtonClick();

protected:
    void FormShow() override;

private:
    struct Outcome {
        QList<quiz::CatalogEntry> entries;
        QString error;
        int select = -1; // the row to select afterwards, by file number
        bool changed = false;
    };
    // Reads what the folder's tests hold in the background, for the session's list just made.
    void reload();
    void start(std::function<void()> change, int select);
    void finished(const Outcome& out);
    void showEntries(const QList<quiz::CatalogEntry>& entries, int select);
    void setWorking(bool working);

    QString m_testFolder;
    quiz::TestingSession& m_session;
    platform::OffThread m_work{this};
    bool m_working = false;
    bool m_readAgain = false;
};

extern TManageTests* ManageTests;
