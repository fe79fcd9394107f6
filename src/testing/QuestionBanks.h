#pragma once
#include "Form.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// "Импорт и экспорт вопросов": a test file out to Moodle XML, GIFT or Aiken, and a file of one of
// those formats in as a new test file, with the questions that could not come listed.
class TQuestionBanks : public TForm {
    Q_OBJECT
public:
    explicit TQuestionBanks(QWidget* parent = nullptr);

    void setTestFolder(const QString& folder) { m_testFolder = folder; }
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
    void listTests();
    void suggestExportFile();

    QString m_testFolder;
};

extern TQuestionBanks* QuestionBanks;
