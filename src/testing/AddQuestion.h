#pragma once
#include "Form.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The teachers' window that appends question blocks to a test file.
class TAddQuestion : public TForm {
    Q_OBJECT
public:
    explicit TAddQuestion(QWidget* parent = nullptr);

    // The editor's text at every showing.
    static QStringList questionTemplate();
    // The editor's lines as they are appended.
    QStringList editorLines() const;

    QComboBox* ComboBox1 = nullptr;
    QPlainTextEdit* RichEdit1 = nullptr;
    QPushButton* AddQuestionButton = nullptr; // objectName "AddQuestion"

public slots:
    void AddQuestionClick();

protected:
    void FormShow() override;
};

extern TAddQuestion* AddQuestion;
