#pragma once
// The system's find dialog (VCL's TFindDialog) as Qt lacks one: non-modal, laid out like the
// Windows dialog, with the search text, "Найти далее", the whole-word, match-case and direction
// options and a close button. Pressing "Найти далее" (or Enter) emits find(); what to do with the
// options is the owner's business.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent = nullptr);

    QString findText() const;
    void setFindText(const QString& text);
    bool wholeWord() const;
    bool matchCase() const;
    bool searchDown() const;

    // Execute: shows the dialog, or brings it to the front when it is open already.
    void execute();
    // Position: the top-left corner of the dialog's frame, in screen coordinates.
    void setPosition(const QPoint& topLeft);

signals:
    void find();

private:
    QLineEdit* m_text = nullptr;
    QPushButton* m_findNext = nullptr;
    QCheckBox* m_wholeWord = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QRadioButton* m_down = nullptr;
};
