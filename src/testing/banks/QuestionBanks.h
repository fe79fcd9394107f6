#pragma once
#include "Form.h"
#include "OffThread.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace quiz {
class TestingSession;
}

// "Импорт и экспорт вопросов": a test file out to Moodle XML, GIFT or Aiken, and a file of one of
// those formats in as a new test file, with the questions that could not come listed. Both run in
// the background (a file on a slow share, another copy numbering a new test): the buttons wait
// under a busy cursor, and the outcome is shown once, also when the window was closed meanwhile.
// The export list shows the tests of `session`, and an imported test joins its list.
class TQuestionBanks : public TForm {
    Q_OBJECT
public:
    explicit TQuestionBanks(quiz::TestingSession& session, QWidget* parent = nullptr);

    void setTestFolder(const QString& folder) { m_testFolder = folder; }
    // An export or an import is under way.
    bool working() const { return m_working; }
    // Shows the window with the export or the import page in front.
    void showPage(bool import);

    QTabWidget* ExchangeTabs = nullptr;
    QComboBox* ExportTest = nullptr;   // the test files by title; item data: the file number
    QComboBox* ExportFormat = nullptr; // item data: quiz::ExchangeFormat as int
    QLineEdit* ExportFile = nullptr;
    QPushButton* ChooseExportFile = nullptr;
    QPushButton* ExportButton = nullptr;
    QLineEdit* ImportFile = nullptr;
    QPushButton* ChooseImportFile = nullptr;
    QComboBox* ImportFormat = nullptr;
    QLineEdit* ImportTitle = nullptr;
    QCheckBox* KeepThree = nullptr;
    QPushButton* ImportButton = nullptr;
    QPlainTextEdit* ImportReport = nullptr;

signals:
    void testWritten(int number, const QString& title);

public slots:
    void ExportButtonClick();
    void ImportButtonClick();
    void ChooseExportFileClick();
    void ChooseImportFileClick();

protected:
    void FormShow() override;

private:
    // The window is built in these steps, in this order (it is the Tab order).
    void buildExportPage();
    void buildImportPage();
    void connectHandlers();

    // What an export or an import came to.
    struct Outcome {
        QString error;   // the error report's text, else empty
        QString message; // the box shown at the end
        bool plain = false;
        QString report;  // for the import's report pane, unless null
        int number = -1; // the test an import wrote
        QString title;
        QString usedTitle; // an import held back: a test of this title is there already
    };

    void listTests();
    void suggestExportFile();
    void startWork(std::function<Outcome()> work);
    void workEnded(const Outcome& outcome);

    quiz::TestingSession& m_session;
    QString m_testFolder;
    // The teacher chose to keep a title another test has.
    bool m_keepUsedTitle = false;
    platform::OffThread m_work{this};
    bool m_working = false;
};

extern TQuestionBanks* QuestionBanks;

namespace banks {
// The folder an export file is suggested in: that of `current` while it exists, else the
// documents folder when there is one, else home.
QString exportFolderFor(const QString& current, const QString& documents, const QString& home);
// The same with the system's documents folder and home.
QString exportFolderFor(const QString& current);
} // namespace banks
