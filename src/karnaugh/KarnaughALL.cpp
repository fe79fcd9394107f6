/*
 * The calculator window builds its menu and controls in code, then keeps every widget in step with
 * the engine state m_state. Each handler calls karnaugh engine routines on m_state and then
 * showEngineState, which copies the state's control values back into the widgets. Text typed into
 * the boxes goes straight into m_state.Controls through textChanged, and a key release then runs
 * the matching KeyUp handler. The mouse position over the map is stored in m_state before a click
 * toggles the cell under it, and the keyboard's Space goes through the same pair of calls.
 * FormCreate needs the controls built by the constructor, and a map it loads from the command line
 * is presented by the next FormShow instead of being reset.
 */
#include "KarnaughALL.h"

#include "Announce.h"
#include "AnsiString.h"
#include "CalculatorCommands.h"
#include "ConnectHandler.h"
#include "Expression.h"
#include "KarnaughALL2.h"
#include "Look.h"
#include "MapFile.h"
#include "MapGridModel.h"
#include "MapGridView.h"
#include "MapLayout.h"
#include "MessageBox.h"
#include "Minimiser.h"
#include "Trainer.h"
#include "lesvariables.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>

TKarnaughALL* KarnaughALL = nullptr;

namespace {

// The 16 x 16 arrow of the previous/next buttons.
QIcon ArrowIcon(bool pointsRight) {
    // The path is drawn pointing left, with its tip at (1, 8) and its shaft reaching to x = 15.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(1, 8);
    arrow.lineTo(8, 1);
    arrow.lineTo(8, 5);
    arrow.lineTo(15, 5);
    arrow.lineTo(15, 11);
    arrow.lineTo(8, 11);
    arrow.lineTo(8, 15);
    arrow.closeSubpath();
    // For the forward arrow the transform maps x to 16 - x, so the tip at x = 1 lands at x = 15
    // and the arrow points right.
    if (pointsRight)
        p.setTransform(QTransform(-1, 0, 0, 1, 16, 0));
    p.setPen(QPen(QColor(0, 0, 0x80), 1));
    p.setBrush(QColor(0x00, 0x80, 0x00));
    p.drawPath(arrow);
    return QIcon(pixmap);
}

} // namespace

// The client size of 735 x 530 set here is repeated as literals in buildNotationPanel, so the two
// must change together.
TKarnaughALL::TKarnaughALL(QWidget* parent)
    : TForm(QStringLiteral("KarnaughALL"), QStringLiteral("Вычисление выражений методом Карт Карно"),
            parent) {
    buildMenu();
    setClientSize(735, 530);
    setBorder(Border::Single);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
    client()->setFont(look::tahomaPt(8));
    buildControls();
}

void TKarnaughALL::buildMenu() {
    menuBar()->setFont(look::tahomaPt(8));
    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->setObjectName(QStringLiteral("Fichier1"));
    Nouveau1 = file->addAction(QStringLiteral("Новый"), this, &TKarnaughALL::Nouveau1Click);
    Nouveau1->setObjectName(QStringLiteral("Nouveau1"));
    pressepapier1 = file->addAction(QStringLiteral("Буфер обмена"), this, &TKarnaughALL::pressepapier1Click);
    pressepapier1->setObjectName(QStringLiteral("pressepapier1"));
    file->addSeparator()->setObjectName(QStringLiteral("N1"));
    Quitter1 = file->addAction(QStringLiteral("Закрыть форму"), this, &TKarnaughALL::Quitter1Click);
    Quitter1->setObjectName(QStringLiteral("Quitter1"));
}

// Top to bottom, in the order Tab walks the controls.
void TKarnaughALL::buildControls() {
    buildExpressionFields();
    buildMapArea();
    buildButtonRow();
    buildNotationPanel();
}

// The expression, the result and the variables' names, each behind its caption.
void TKarnaughALL::buildExpressionFields() {
    QLabel* expressionCaption = look::blackLabel(
        client(), "ExpressionCaption", QStringLiteral("Введите выражение:"), 8, 16, look::tahomaPt(10, true));
    Edit9 = new QLineEdit(client());
    Edit9->setObjectName(QStringLiteral("Edit9"));
    Edit9->setAccessibleName(QStringLiteral("Введите выражение"));
    expressionCaption->setBuddy(Edit9);
    Edit9->setGeometry(157, 15, 571, 21);
    Edit9->setToolTip(QStringLiteral("Поле для ввода выражения"));
    // Every edit is written into m_state.Controls.Edit9 at once, so the engine reads the typed
    // text before the key-up handler runs.
    platform::connectHandler(Edit9, &QLineEdit::textChanged, this,
                             [this](const QString& text) { m_state.Controls.Edit9 = text; });
    // The filter lets eventFilter see this box's KeyRelease and call Edit9KeyUp.
    Edit9->installEventFilter(this);

    look::blackLabel(client(), "ResultCaption", QStringLiteral("Результат:"), 8, 64,
                     look::tahomaPt(10, true));
    Memo1 = new QPlainTextEdit(client());
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("Результат"));
    Memo1->setGeometry(157, 42, 571, 71);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setToolTip(QStringLiteral("Поле для вывода результата"));

    look::blackLabel(client(), "ConjunctionCaption", QStringLiteral("Конъюнкция:"), 8, 119,
                     look::tahomaPt(10, true));
    // Index 0 is padding so that box i takes lefts[i]. Boxes are 34 pixels apart within a pair and
    // 50 between pairs, for example X1 at 157, X2 at 191 and X3 at 241.
    constexpr int lefts[] = {0, 157, 191, 241, 275, 325, 359, 409, 443};
    for (int i = 1; i <= 8; ++i) {
        auto* box = new QLineEdit(client());
        box->setObjectName(QStringLiteral("Edit%1").arg(i));
        box->setAccessibleName(QStringLiteral("Имя переменной X%1").arg(i));
        box->setGeometry(lefts[i], 118, 30, 21);
        // Each variable name is limited to three characters.
        box->setMaxLength(3);
        platform::connectHandler(box, &QLineEdit::textChanged, this,
                                 [this, i](const QString& text) { m_state.Controls.Boxes[i] = text; });
        box->installEventFilter(this);
        Edits[i] = box;
    }
}

// The elementary conjunction under the mouse, over the map.
void TKarnaughALL::buildMapArea() {
    look::blackLabel(client(), "ProductCaption", QStringLiteral("Элем. конъюнкция:"), 8, 144,
                     look::tahomaPt(10, true));
    Label1 = new QLabel(QStringLiteral("Элементарная конъюнкция"), client());
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(157, 144, 188, 16);
    Label1->setFont(look::tahomaPt(8, true));
    Label1->setTextFormat(Qt::PlainText); // names are shown as typed, never as markup
    look::setBackground(Label1, QColor(0x00, 0xFF, 0xFF));

    look::blackLabel(client(), "MapCaption", QStringLiteral("Карта Карно"), 8, 175, look::tahomaPt(10, true));
    // The model keeps a reference to m_state.Map and shows it only as it stands at each refresh,
    // which showEngineState calls.
    m_gridModel = new MapGridModel(m_state.Map, MapGridModel::Align::Left, this);
    StringGrid1 = new MapGridView(client());
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setModel(m_gridModel);
    StringGrid1->move(158, 175);
    StringGrid1->setToolTip(QStringLiteral("Карта Карно"));
    StringGrid1->setAccessibleName(QStringLiteral("Карта Карно"));
    StringGrid1->setAccessibleDescription(
        QStringLiteral("Стрелки выбирают клетку, пробел меняет её значение, как щелчок"));
    // Space on a data cell arrives here as a column and row, not as a mouse click.
    platform::connectHandler(StringGrid1, &MapGridView::toggleRequested, this,
                             &TKarnaughALL::StringGrid1KeyToggle);
    // Tracking makes MouseMove arrive without a button held, so the stored position is current
    // when a click comes.
    StringGrid1->viewport()->setMouseTracking(true);
    StringGrid1->viewport()->installEventFilter(this);
    // The map stays hidden until the engine sets GridVisible.
    StringGrid1->hide();
}

void TKarnaughALL::buildButtonRow() {
    // The row under the map, left to right; the arrows go through the implicants one by one.
    enum class Arrow { None, Back, Forward };
    // Each entry names the member pointer to fill, so one loop creates all five buttons and stores
    // each in its field.
    const struct {
        QPushButton* TKarnaughALL::*button;
        const char* name;
        const char16_t* caption;
        Arrow arrow;
        int left, width;
        const char16_t* toolTip;
    } buttons[] = {
        {&TKarnaughALL::Button1, "Button1", u"Вычислить", Arrow::None, 8, 143, u"Минимизировать выражение"},
        {&TKarnaughALL::BitBtn1, "BitBtn1", nullptr, Arrow::Back, 157, 65, u"Предыдущая импликанта"},
        {&TKarnaughALL::BitBtn2, "BitBtn2", nullptr, Arrow::Forward, 228, 65, u"Следующая импликанта"},
        {&TKarnaughALL::Button2, "Button2", u"Инвертировать", Arrow::None, 299, 143,
         u"Инвертировать значения на карте Карно"},
        {&TKarnaughALL::TrainerButton, "TrainerButton", u"Тренажёр", Arrow::None, 585, 143,
         u"Минимизировать эту карту самому в тренажёре минимизации"},
    };
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf16(b.caption), client());
        button->setObjectName(QString::fromLatin1(b.name));
        button->setGeometry(b.left, 477, b.width, 25);
        button->setToolTip(QString::fromUtf16(b.toolTip));
        // The arrow buttons carry no caption, so their tool tip doubles as the accessible name a
        // screen reader announces.
        if (b.arrow != Arrow::None) {
            button->setIcon(ArrowIcon(b.arrow == Arrow::Forward));
            button->setIconSize(QSize(16, 16));
            button->setAccessibleName(button->toolTip());
        }
        this->*b.button = button;
    }
    platform::connectHandler(Button1, &QPushButton::clicked, this, &TKarnaughALL::Button1Click);
    platform::connectHandler(BitBtn1, &QPushButton::clicked, this, &TKarnaughALL::BitBtn1Click);
    platform::connectHandler(BitBtn2, &QPushButton::clicked, this, &TKarnaughALL::BitBtn2Click);
    platform::connectHandler(Button2, &QPushButton::clicked, this, &TKarnaughALL::Button2Click);
    platform::connectHandler(TrainerButton, &QPushButton::clicked, this, &TKarnaughALL::TrainerButtonClick);
}

// The strip along the bottom edge: how to write an expression.
void TKarnaughALL::buildNotationPanel() {
    auto* panel = new QWidget(client());
    panel->setObjectName(QStringLiteral("NotationPanel"));
    // The strip sits on the client area's bottom edge: y = 530 - 21 = 509, across the full width.
    panel->setGeometry(0, 530 - 21, 735, 21);
    auto* negation = new QLabel(QStringLiteral("Для инверсии (отрицания) используйте символ ~"), panel);
    negation->setObjectName(QStringLiteral("NegationHint"));
    auto* example = new QLabel(QStringLiteral("Пример записи выражения: X1~.X2.X3.X4+X1.X2.X3.X4"), panel);
    example->setObjectName(QStringLiteral("ExampleHint"));
    for (QLabel* label : {negation, example}) {
        label->setFont(look::tahomaPt(8, true));
        look::setFontColor(label, look::clBlack());
        label->adjustSize();
    }
    // Labels are centred vertically in the 21-pixel strip; a 13-pixel label gets y = (21 - 13) / 2
    // = 4. The example is right-aligned 8 pixels from the right edge.
    negation->move(8, (21 - negation->height()) / 2);
    example->move(735 - 8 - example->width(), (21 - example->height()) / 2);
}

void TKarnaughALL::showEngineState() {
    // Texts are replaced only when they differ, because QLineEdit::setText moves the caret to the
    // end and would disturb a box being typed in.
    if (Edit9->text() != m_state.Controls.Edit9)
        Edit9->setText(m_state.Controls.Edit9);
    for (int i = 1; i <= 8; ++i) {
        if (Edits[i]->text() != m_state.Controls.Boxes[i])
            Edits[i]->setText(m_state.Controls.Boxes[i]);
        Edits[i]->setVisible(m_state.Controls.BoxVisible[i]);
    }
    Label1->setText(m_state.Controls.Label1);
    const QString memo = m_state.Controls.Memo1.join(u'\n');
    if (Memo1->toPlainText() != memo || m_state.Controls.Memo1.isEmpty())
        Memo1->setPlainText(memo);
    // The model is refreshed before fitToModel so that the size follows the new row and column
    // counts.
    m_gridModel->refresh();
    StringGrid1->fitToModel();
    StringGrid1->setVisible(m_state.Controls.GridVisible);
}

void TKarnaughALL::FormCreate() {
    karnaugh::PrepareCalculator(m_state);
    // The label's starting text is copied into the state first, so the first showEngineState keeps
    // it instead of blanking it.
    m_state.Controls.Label1 = Label1->text();
    // Button1 stays disabled until Edit9KeyUp sees a non-empty expression.
    Button1->setEnabled(false);
    showEngineState();
    // The map file is loaded last, so its values win over the prepared defaults.
    LoadMapFileArgument(QCoreApplication::arguments());
}

void TKarnaughALL::LoadMapFileArgument(const QStringList& arguments) {
    const QString file = karnaugh::MapFileFromArguments(arguments);
    // An empty name means the arguments name no map file, and the state is left as prepared.
    if (file.isEmpty())
        return;
    m_state.MapFileName = file;
    karnaugh::LoadMapFile(m_state); // checks the whole file first: a fault leaves everything as it was
    showEngineState();
    setWindowTitle(QStringLiteral("Таблица ") + QFileInfo(file).fileName());
    // FormShow reads this flag once to decide between presenting the loaded map and resetting.
    m_loadedMapUnseen = true;
}

void TKarnaughALL::FormShow() {
    // The first showing after a map file was loaded presents that map, its names and its result;
    // emptying the boxes here would lose the file's names at the next recompute.
    if (m_loadedMapUnseen) {
        m_loadedMapUnseen = false;
        m_state.Controls.GridVisible = true;
    } else {
        karnaugh::ResetOnShow(m_state);
    }
    showEngineState();
}

bool TKarnaughALL::eventFilter(QObject* watched, QEvent* event) {
    // Key releases from the expression field or any of the eight name boxes start the matching
    // key-up handler.
    if (event->type() == QEvent::KeyRelease) {
        if (watched == Edit9)
            Edit9KeyUp();
        for (int i = 1; i <= 8; ++i)
            if (watched == Edits[i])
                EditKeyUp(i);
    } else if (watched == StringGrid1->viewport()) {
        // A click is a press and a release; the press also tells where the mouse is.
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress: {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            StringGrid1MouseMove(at.x(), at.y());
            break;
        }
        // Only the release is consumed; the press still reaches the view, which sets its current
        // cell and focus.
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                StringGrid1Click();
            return true;
        default:
            break;
        }
    }
    return TForm::eventFilter(watched, event);
}

void TKarnaughALL::Edit9KeyUp() {
    // Any change to the expression clears the previous result.
    m_state.Controls.Memo1.clear();
    Button1->setEnabled(!Edit9->text().isEmpty());
    showEngineState();
}

void TKarnaughALL::Button1Click() {
    karnaugh::FillMapFromExpression(m_state);
    // The grid is recomputed only when filling from the expression left a positive variable count.
    if (m_state.VarCount > 0)
        karnaugh::RecomputeFromGrid(m_state);
    m_state.Controls.GridVisible = true;
    showEngineState();
    // A screen reader is told that the result text has changed.
    platform::announceChange(Memo1);
}

void TKarnaughALL::BitBtn1Click() {
    karnaugh::PreviousImplicant(m_state);
    showEngineState();
    // The implicant now shown is spoken from Label1, where its text appears.
    platform::announceChange(Label1);
}

void TKarnaughALL::BitBtn2Click() {
    karnaugh::NextImplicant(m_state);
    showEngineState();
    platform::announceChange(Label1);
}

void TKarnaughALL::Button2Click() {
    karnaugh::InvertMap(m_state);
    showEngineState();
    platform::announceChange(Memo1);
}

void TKarnaughALL::EditKeyUp(int box) {
    karnaugh::RenameVariable(m_state, box);
    showEngineState();
}

void TKarnaughALL::StringGrid1MouseMove(int x, int y) {
    // Coordinates are stored as 16-bit values in the engine state.
    m_state.MouseX = int16_t(x);
    m_state.MouseY = int16_t(y);
}

void TKarnaughALL::StringGrid1Click() {
    karnaugh::ToggleCellAtMouse(m_state);
    showEngineState();
    platform::announceChange(Memo1);
}

void TKarnaughALL::StringGrid1KeyToggle(int column, int row) {
    // The keyboard's change is a click at the middle of the cell: the same handlers, the same
    // recompute, the same texts.
    const QPoint at = StringGrid1->visualRect(m_gridModel->index(row, column)).center();
    StringGrid1MouseMove(at.x(), at.y());
    StringGrid1Click();
}

void TKarnaughALL::Nouveau1Click() {
    // The marks of a shown implicant are restored and displayed before the dialog opens over the
    // map.
    karnaugh::RestoreMarkedCells(m_state);
    showEngineState();
    // The dialog opens with 4 checked. If it is cancelled the variable count stays as it was, but
    // the cells are still cleared and laid out again.
    if (const std::optional<int> count = KarnaughALL2->askVariableCount(QStringLiteral("Таблица"), 4))
        m_state.VarCount = int16_t(*count);
    karnaugh::ClearAllCells(m_state);
    karnaugh::LayoutMap(m_state);
    showEngineState();
    if (karnaugh::NamesMissing(m_state))
        platform::showMessage({QStringLiteral("Warning"), QStringLiteral("Внимание! Укажите все переменные"),
                               platform::MsgIcon::Warning, platform::MbYes},
                              this);
}

void TKarnaughALL::pressepapier1Click() {
    // The memo must be filled and shown before selectAll and copy, because copy takes the widget's
    // current text.
    karnaugh::BuildClipboardMemo(m_state);
    showEngineState();
    Memo1->selectAll();
    Memo1->copy();
}

void TKarnaughALL::Quitter1Click() {
    close();
}

karnaugh::TrainerTask TKarnaughALL::currentMap() const {
    // The function of the cells on screen: neither the cells beyond the map's size nor the marks
    // of the shown implicant go with it.
    karnaugh::TrainerTask task{m_state.Map.function(), {}};
    for (int v = 1; v <= task.map.variables(); ++v)
        task.names << ansi::toUnicode(m_state.VarNames[v]);
    return task;
}

void TKarnaughALL::TrainerButtonClick() {
    // Without a trainer window the button does nothing.
    if (Trainer)
        Trainer->takeTask(currentMap());
}
