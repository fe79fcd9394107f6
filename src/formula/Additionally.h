#pragma once
// The formula window: truth table, equivalence of two formulas, perfect normal forms, and a help
// tab on the formula language.
#include "Form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class LongTableView;
class TruthTableModel;

class TAdditionally : public TForm {
    Q_OBJECT
public:
    explicit TAdditionally(QWidget* parent = nullptr);

    enum Tab { TruthTableTab = 0, EquivalenceTab = 1, PerfectFormsTab = 2, HelpTab = 3 };
    // Shows the window (or brings it to the front) and then makes the given tab current.
    void showWithTab(int index);

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QWidget* TabSheet4 = nullptr;

    QLineEdit* formula = nullptr;
    QPushButton* Button1 = nullptr;
    LongTableView* StringGrid1 = nullptr;
    TruthTableModel* truthTable = nullptr;

    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button4 = nullptr;

    QLineEdit* Edit2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QPushButton* Button3 = nullptr;

    QPlainTextEdit* Memo3 = nullptr;
    QPlainTextEdit* Memo4 = nullptr;

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void TabSheet2Show();
    void TabSheet3Show();

protected:
    void FormShow() override;

private:
    void buildTruthTableTab();
    void buildEquivalenceTab();
    void buildPerfectFormsTab();
    void buildHelpTab();
    void tabChanged(int index);
    void showTruthTable(const QByteArray& formulaText);
};

extern TAdditionally* Additionally;
