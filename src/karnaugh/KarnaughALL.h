#pragma once
#include "Form.h"
#include "MapGridView.h"

#include "TrainerTask.h"
#include "lesvariables.h"

#include <array>

class MapGridModel;
class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The Karnaugh-map calculator. Its handlers call the engine and then show the engine's control
// values; typing in the boxes is copied to the engine as it happens.
class TKarnaughALL : public TForm {
    Q_OBJECT
public:
    explicit TKarnaughALL(QWidget* parent = nullptr);

    void FormCreate() override;
    // Loads the map file named by the command line, if any (see FormCreate).
    void LoadMapFileArgument(const QStringList& arguments);
    // This calculator's state; the engine routines get it as their first argument.
    karnaugh::lesvariables& state() { return m_state; }
    // The map on screen as a value: its variable count, cells and names (for the trainer).
    karnaugh::TrainerTask currentMap() const;

    QLineEdit* Edit9 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    std::array<QLineEdit*, 9> Edits{}; // Edit1..Edit8 at 1..8
    QLabel* Label1 = nullptr;
    MapGridView* StringGrid1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* TrainerButton = nullptr;
    QAction* Nouveau1 = nullptr;
    QAction* pressepapier1 = nullptr;
    QAction* Quitter1 = nullptr;

public slots:
    void Edit9KeyUp();
    void Button1Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void Button2Click();
    void Edit1KeyUp() { EditKeyUp(1); }
    void Edit2KeyUp() { EditKeyUp(2); }
    void Edit3KeyUp() { EditKeyUp(3); }
    void Edit4KeyUp() { EditKeyUp(4); }
    void Edit5KeyUp() { EditKeyUp(5); }
    void Edit6KeyUp() { EditKeyUp(6); }
    void Edit7KeyUp() { EditKeyUp(7); }
    void Edit8KeyUp() { EditKeyUp(8); }
    void StringGrid1MouseMove(int x, int y);
    void StringGrid1Click();
    // Space on the current cell of the map.
    void StringGrid1KeyToggle(int column, int row);
    void Nouveau1Click();
    void pressepapier1Click();
    void Quitter1Click();
    void TrainerButtonClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void buildControls();
    void buildExpressionFields();
    void buildMapArea();
    void buildButtonRow();
    void buildNotationPanel();
    // The shared body of Edit1KeyUp..Edit8KeyUp: take the box's name and recompute.
    void EditKeyUp(int box);
    // Brings every control in line with the engine's values.
    void showEngineState();

    karnaugh::lesvariables m_state;
    // A map file was loaded and has not been shown yet.
    bool m_loadedMapUnseen = false;
    MapGridModel* m_gridModel = nullptr;
};

extern TKarnaughALL* KarnaughALL;
