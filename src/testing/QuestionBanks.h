#pragma once
#include "Form.h"

#include <QFutureWatcher>

#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// "Импорт и экспорт вопросов": a test file out to Moodle XML, GIFT or Aiken, and a file of one of
// those formats in as a new test file, with the questions that could not come listed. Both run in
// the background (a file on a slow share, another copy numbering a new test): the buttons wait
// under a busy cursor, and the outcome is shown once, also when the window was closed meanwhile.
class TQuestionBanks : public TForm {
    Q_OBJECT
public:
    explicit TQuestionBanks(QWidget* parent = nullptr);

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
    // What an export or an import came to.
    struct Outcome {
        QString error;   // the error report's text, else empty
        QString message; // the box shown at the end
        bool plain = false;
        QString report;  // for the import's report pane, unless null
        int number = -1; // the test an import wrote
        QString title;
    };

    void listTests();
    void suggestExportFile();
    void startWork(std::function<Outcome()> work);
    void workEnded(const Outcome& outcome);

    QString m_testFolder;
    QFutureWatcher<Outcome> m_work;
    bool m_working = false;
};

extern TQuestionBanks* QuestionBanks;
