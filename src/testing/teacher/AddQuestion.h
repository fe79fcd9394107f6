#pragma once
#include "Form.h"
#include "OffThread.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quiz {
class TestingSession;
}

// The teachers' window that appends question blocks to a test file; its file list follows the
// tests of `session`.
class TAddQuestion : public TForm {
    Q_OBJECT
public:
    explicit TAddQuestion(quiz::TestingSession& session, QWidget* parent = nullptr);
    ~TAddQuestion() override;

    // Shows the window with `fileName` (a test of the data folder) in the file box.
    void openTest(const QString& fileName);

    // The editor's text at every showing.
    static QStringList questionTemplate();
    // The editor's lines as they are appended.
    QStringList editorLines() const;

    // An append is under way: another copy may hold the test file's lock and the file may lie on
    // a slow share, so it runs off the window's thread and the add button waits for it.
    bool isAdding() const;

    QComboBox* ComboBox1 = nullptr;
    QPlainTextEdit* RichEdit1 = nullptr;
    QPushButton* AddQuestionButton = nullptr; // objectName "AddQuestion"
    QLabel* AddState = nullptr;               // shown while an append is under way

    // The outcome of one append: empty when the lines were added, else the error's text.
    struct AppendAnswer {
        QString error;
    };

public slots:
    void AddQuestionClick();

signals:
    // An append has been answered and its message shown, whatever the outcome.
    void appendFinished();

protected:
    void FormShow() override;

private:
    void showAppendAnswer(const AppendAnswer& answer);
    // The file names of the session's tests, in its order.
    QStringList listedFileNames() const;
    void setAdding(bool adding);
    bool m_adding = false;

    platform::OffThread m_append{this};
    // Which showing of the window an append was asked in: its message goes to the window only
    // while that showing lasts, and to the main window after it.
    quint64 m_showing = 0;
    quint64 m_askedIn = 0;
    quiz::TestingSession& m_session;
};

extern TAddQuestion* AddQuestion;
