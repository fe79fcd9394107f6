/*
 * Builds the minimisation trainer. A task is shown on a MapGridView through a MapGridModel, and a
 * transparent overlay draws the loops of a chosen minimal form over it. A new task and a toggled
 * data cell both end in clearAnswerState, which stops searches and forgets the verdict, mark,
 * forms and loops. CheckButtonClick and SolutionsButtonClick each start an OffThread with a
 * Stoppable search over copies taken at the click. Their callbacks, showVerdict and showForms,
 * update the labels, the first-try count and the list. The list's current row drives showSolution
 * and so the overlay.
 */
#include "Trainer.h"

#include "Announce.h"
#include "ConnectHandler.h"
#include "Look.h"
#include "MapGridModel.h"
#include "MapGridView.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTableView>

using namespace karnaugh;

TTrainer* Trainer = nullptr;

namespace {

// Most forms the list search is asked for; showForms reports truncation against the same number,
// as "больше 50; показаны первые 50".
constexpr int kListLimit = 50;

// A search that watches the line's stop flag; one that saw it answers nothing.
template <class Search> auto Stoppable(Search search) {
    // The returned callable takes the line's stop flag and hands the search a fresh SearchControl
    // pointing at it.
    return [search = std::move(search)](const std::atomic<bool>& stop) {
        using Result = std::invoke_result_t<Search&, SearchControl&>;
        SearchControl control;
        // Only the flag's address is stored, so the flag must outlive this call, and the search
        // sees a raise made after it started.
        control.cancel = &stop;
        try {
            return std::optional<Result>(search(control));
        } catch (const SearchStopped&) {
            // An empty optional makes the completion callbacks below leave the window as it is.
            return std::optional<Result>();
        }
    };
}

// Loop colours far apart in hue and dark enough to stand out on white cells.
QColor LoopColor(int k) {
    // Hue steps 137 degrees per loop: k = 0, 1, 2, 3 give hues 0, 137, 274 and 51 (411 mod 360).
    return QColor::fromHsv((k * 137) % 360, 255, 190);
}

} // namespace

// The loops of one form, painted over the map's cells; clicks pass through to the map.
class TrainerLoops : public QWidget {
public:
    // A child of the viewport, so its coordinates match visualRect and it scrolls and clips with
    // the cells.
    explicit TrainerLoops(QTableView* grid) : QWidget(grid->viewport()), m_grid(grid) {
        setObjectName(QStringLiteral("TrainerLoops"));
        // Clicks reach the grid, so `clicked` still toggles cells under a drawn loop.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // No background is filled, so the cells stay visible under the loops.
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // One inner vector of pieces per cube, in cube order; an empty `cubes` clears the overlay.
    void setLoops(int variables, const std::vector<Cube>& cubes) {
        m_loops.clear();
        for (const Cube& c : cubes)
            m_loops.push_back(LoopPieces(variables, c));
        fit();
    }
    // Also reached through setLoops after fitToModel has resized the grid, which keeps the overlay
    // the size of the new viewport.
    void fit() {
        setGeometry(m_grid->viewport()->rect());
        raise();
        update();
    }
    const std::vector<std::vector<LoopPiece>>& loops() const { return m_loops; }

protected:
    void paintEvent(QPaintEvent*) override {
        QAbstractItemModel* model = m_grid->model();
        if (m_loops.empty() || model->rowCount() < 2 || model->columnCount() < 2)
            return;
        // Takes column first but passes row first to index(), matching the model's row/column
        // order.
        auto cellRect = [&](int column, int row) { return m_grid->visualRect(model->index(row, column)); };
        // The data area runs from cell (1, 1) to the last cell; clipping to it keeps loops off the
        // headers.
        const QRect data = cellRect(1, 1).united(cellRect(model->columnCount() - 1, model->rowCount() - 1));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(data);
        p.setBrush(Qt::NoBrush);
        const int many = int(m_loops.size());
        for (int k = 0; k < many; ++k) {
            p.setPen(QPen(LoopColor(k), 2));
            // Loops on the same cells step inwards so that each stays visible.
            const qreal inset = 1.5 + (k % 3);
            for (const LoopPiece& piece : m_loops[size_t(k)]) {
                // A piece spans its first to its last cell, shrunk by the inset on every side.
                QRectF r = QRectF(cellRect(piece.firstColumn, piece.firstRow)
                                      .united(cellRect(piece.lastColumn, piece.lastRow)))
                               .adjusted(inset, inset, -inset, -inset);
                // Open towards an edge: the rounded end lies beyond it and is clipped away.
                constexpr qreal beyond = 12;
                if (piece.openLeft)
                    r.setLeft(data.left() - beyond);
                if (piece.openRight)
                    r.setRight(data.right() + beyond);
                if (piece.openTop)
                    r.setTop(data.top() - beyond);
                if (piece.openBottom)
                    r.setBottom(data.bottom() + beyond);
                p.drawRoundedRect(r, 6, 6);
            }
        }
    }

private:
    QTableView* m_grid;
    std::vector<std::vector<LoopPiece>> m_loops;
};

// The generator gets a seed from Qt's global generator; seedTasks can replace it to repeat a run.
TTrainer::TTrainer(QWidget* parent)
    : TForm(QStringLiteral("Trainer"), QStringLiteral("Тренажёр минимизации"), parent),
      m_rng(QRandomGenerator::global()->generate()) {
    setClientSize(760, 620);
    setBorder(Border::Single);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
    client()->setFont(look::tahomaPt(8));
    // Controls must exist before setTask, which uses the model, grid, labels and overlay.
    buildControls();
    // The first task has the spin box's default of 4 variables and no names.
    setTask({RandomTaskFunction(VarCountBox->value(), m_rng), {}});
}

TTrainer::~TTrainer() = default;

// Top to bottom. The order of creation is the order Tab walks the controls in, and it lays
// "Остановить поиск" over a long progress line.
void TTrainer::buildControls() {
    buildTaskRow();
    buildMapArea();
    buildAnswerArea();
    buildSolutionArea();
}

// The size of a new task, the progress so far and the stop of a long search.
void TTrainer::buildTaskRow() {
    // Each caption is the buddy of its control, so its mnemonic focuses that control.
    QLabel* varCountCaption = look::blackLabel(client(), "VarCountCaption", QStringLiteral("Переменных:"), 8,
                                               14, look::tahomaPt(8, true));
    VarCountBox = new QSpinBox(client());
    VarCountBox->setObjectName(QStringLiteral("VarCountBox"));
    VarCountBox->setAccessibleName(QStringLiteral("Переменных"));
    varCountCaption->setBuddy(VarCountBox);
    VarCountBox->setGeometry(96, 10, 45, 22);
    // New tasks have 2 to 6 variables.
    VarCountBox->setRange(2, 6);
    VarCountBox->setValue(4);
    VarCountBox->setToolTip(QStringLiteral("Число переменных новой задачи"));
    look::setBaseBackground(VarCountBox, look::clWindow());

    NewTaskButton = new QPushButton(QStringLiteral("Новая задача"), client());
    NewTaskButton->setObjectName(QStringLiteral("NewTaskButton"));
    NewTaskButton->setGeometry(149, 9, 130, 25);
    platform::connectHandler(NewTaskButton, &QPushButton::clicked, this, &TTrainer::NewTaskButtonClick);

    m_progress = look::blackLabel(client(), "ProgressLabel", QString(), 296, 14, look::tahomaPt(8, true));

    CancelSearchButton = new QPushButton(QStringLiteral("Остановить поиск"), client());
    CancelSearchButton->setObjectName(QStringLiteral("CancelSearchButton"));
    CancelSearchButton->setGeometry(602, 9, 150, 25);
    CancelSearchButton->setToolTip(QStringLiteral("Прервать поиск минимальных форм"));
    // Hidden until showSearching finds a search running.
    CancelSearchButton->hide();
    platform::connectHandler(CancelSearchButton, &QPushButton::clicked, this,
                             &TTrainer::CancelSearchButtonClick);
}

// The variables along the axes over the map, and the loops of a chosen form drawn on it.
void TTrainer::buildMapArea() {
    m_axes = look::blackLabel(client(), "AxesLabel", QString(), 8, 42, look::tahomaPt(8, true));
    m_axes->setWordWrap(true);
    m_axes->setGeometry(8, 40, 744, 28);
    m_axes->setTextFormat(Qt::PlainText);

    TrainerGrid = new MapGridView(client());
    TrainerGrid->setObjectName(QStringLiteral("TrainerGrid"));
    // Built over m_task.map; every change to that map below is followed by refresh().
    m_gridModel = new MapGridModel(m_task.map, MapGridModel::Align::Centre, this);
    TrainerGrid->setModel(m_gridModel);
    TrainerGrid->move(8, 72);
    TrainerGrid->setToolTip(QStringLiteral("Карта Карно: щелчок по клетке меняет её значение"));
    TrainerGrid->setAccessibleName(QStringLiteral("Карта Карно задачи"));
    TrainerGrid->setAccessibleDescription(
        QStringLiteral("Стрелки выбирают клетку, пробел меняет её значение, как щелчок"));
    // Space arrives here as toggleRequested and a mouse click as `clicked`; TrainerGridClick's
    // contains check ignores header cells for both.
    platform::connectHandler(TrainerGrid, &MapGridView::toggleRequested, this, &TTrainer::TrainerGridClick);
    platform::connectHandler(TrainerGrid, &QTableView::clicked, this, [this](const QModelIndex& index) {
        TrainerGridClick(index.column(), index.row());
    });
    // Created after the grid has its model, as the topmost child of its viewport.
    m_loops = new TrainerLoops(TrainerGrid);
}

void TTrainer::buildAnswerArea() {
    QLabel* answerCaption = look::blackLabel(client(), "AnswerCaption", QStringLiteral("Ваш ответ:"), 8, 380,
                                             look::tahomaPt(8, true));
    AnswerEdit = new QLineEdit(client());
    AnswerEdit->setObjectName(QStringLiteral("AnswerEdit"));
    AnswerEdit->setAccessibleName(QStringLiteral("Ваш ответ"));
    answerCaption->setBuddy(AnswerEdit);
    AnswerEdit->setGeometry(96, 376, 656, 22);
    AnswerEdit->setPlaceholderText(QStringLiteral("например, X1~.X2+X3"));
    AnswerEdit->setToolTip(QStringLiteral("Минимальная форма в записи калькулятора: ~ после переменной, "
                                          "«.» между сомножителями, «+» между слагаемыми"));
    look::setBaseBackground(AnswerEdit, look::clWindow());
    // Enter in the answer line checks it, like the button.
    platform::connectHandler(AnswerEdit, &QLineEdit::returnPressed, this, &TTrainer::CheckButtonClick);

    ProductOfSumsBox = new QCheckBox(QStringLiteral("Произведение сумм"), client());
    ProductOfSumsBox->setObjectName(QStringLiteral("ProductOfSumsBox"));
    ProductOfSumsBox->setGeometry(96, 406, 300, 20);
    ProductOfSumsBox->setFont(look::tahomaPt(8, true));
    ProductOfSumsBox->setToolTip(QStringLiteral("Отвечать произведением сумм, например (X1+X2~).X3"));
    look::setFontColor(ProductOfSumsBox, look::clBlack());
    // The verdict and forms belong to the other kind of form, so they are dropped; the first try
    // is kept.
    platform::connectHandler(ProductOfSumsBox, &QCheckBox::toggled, this, [this] { clearAnswerState(); });

    CheckButton = new QPushButton(QStringLiteral("Проверить"), client());
    CheckButton->setObjectName(QStringLiteral("CheckButton"));
    CheckButton->setGeometry(444, 403, 150, 25);
    platform::connectHandler(CheckButton, &QPushButton::clicked, this, &TTrainer::CheckButtonClick);

    SolutionsButton = new QPushButton(QStringLiteral("Показать решение"), client());
    SolutionsButton->setObjectName(QStringLiteral("SolutionsButton"));
    SolutionsButton->setGeometry(602, 403, 150, 25);
    platform::connectHandler(SolutionsButton, &QPushButton::clicked, this, &TTrainer::SolutionsButtonClick);
}

// The verdict on the answer and the minimal forms under it.
void TTrainer::buildSolutionArea() {
    VerdictLabel = new QLabel(client());
    VerdictLabel->setObjectName(QStringLiteral("VerdictLabel"));
    VerdictLabel->setGeometry(8, 436, 744, 50);
    VerdictLabel->setWordWrap(true);
    VerdictLabel->setTextFormat(Qt::PlainText); // the student's text is never read as markup
    VerdictLabel->setFont(look::tahomaPt(8, true));
    VerdictLabel->setFrameStyle(QFrame::Box | QFrame::Plain);
    VerdictLabel->setMargin(4);
    look::setBackground(VerdictLabel, look::clWindow());

    m_solutionsNote = look::blackLabel(client(), "SolutionsNote", QString(), 8, 493, look::tahomaPt(8, true));
    m_solutionsNote->setFixedWidth(744);
    SolutionsList = new QListWidget(client());
    SolutionsList->setObjectName(QStringLiteral("SolutionsList"));
    SolutionsList->setAccessibleName(QStringLiteral("Минимальные формы"));
    SolutionsList->setGeometry(8, 512, 744, 100);
    SolutionsList->setToolTip(QStringLiteral("Выберите форму, чтобы увидеть её контуры на карте"));
    look::setBaseBackground(SolutionsList, look::clWindow());
    // A row of -1, as when the list is emptied, clears the loops through showSolution's range
    // check.
    platform::connectHandler(SolutionsList, &QListWidget::currentRowChanged, this, &TTrainer::showSolution);
}

FormKind TTrainer::kind() const {
    // Read at call time, so each search uses the kind set when its button was pressed.
    return ProductOfSumsBox->isChecked() ? FormKind::ProductOfSums : FormKind::SumOfProducts;
}

void TTrainer::showProgress() {
    m_progress->setText(QStringLiteral("Решено минимально с первой попытки: %1").arg(m_solvedAtFirstTry));
    m_progress->adjustSize();
}

QString MapAxesText(int variables) {
    // Header digits read, left to right, variables 7, 5, 3, 1 along the columns and 8, 6, 4, 2
    // along the rows, as many as the map has.
    const MapShape shape = ShapeOf(variables);
    QStringList columns, rows;
    // colDigits 2 and rowDigits 2 give columns "X3 X1" and rows "X4 X2"; with rowDigits 0 the rows
    // part is left out.
    for (int v = 2 * shape.colDigits - 1; v >= 1; v -= 2)
        columns << QStringLiteral("X%1").arg(v);
    for (int v = 2 * shape.rowDigits; v >= 2; v -= 2)
        rows << QStringLiteral("X%1").arg(v);
    QString axes = QStringLiteral("Столбцы: %1").arg(columns.join(u' '));
    if (!rows.isEmpty())
        axes += QStringLiteral("; строки: %1").arg(rows.join(u' '));
    return axes;
}

void TTrainer::setTask(const TrainerTask& task) {
    m_task = task;
    const int n = m_task.map.variables();
    // The model is refreshed and the grid resized before clearAnswerState refits the overlay to
    // the new viewport.
    m_gridModel->refresh();
    TrainerGrid->fitToModel();

    QString axes =
        MapAxesText(n) + QStringLiteral(". Щелчок по клетке или пробел на ней меняет её значение.");
    QStringList renamed;
    // Bounded by both n and the names' size, so a short or empty name list is allowed. Only a name
    // that is non-empty and not the default is listed: names {"A", "X2"} give "X1 = A".
    for (int v = 1; v <= n && v <= m_task.names.size(); ++v)
        if (!m_task.names[v - 1].isEmpty() && m_task.names[v - 1] != QStringLiteral("X%1").arg(v))
            renamed << QStringLiteral("X%1 = %2").arg(v).arg(m_task.names[v - 1]);
    if (!renamed.isEmpty())
        axes += QStringLiteral(" Имена калькулятора: %1.").arg(renamed.join(QStringLiteral(", ")));
    m_axes->setText(axes);

    AnswerEdit->clear();
    // A new task gives a fresh first try.
    m_firstTry = true;
    clearAnswerState();
}

void TTrainer::clearAnswerState() {
    // Stopped silently, since the texts that would report it are cleared next.
    stopSearches(false);
    VerdictLabel->clear();
    m_gridModel->setMarked(-1);
    // Emptied before the list is cleared, so the -1 row reaching showSolution finds no form.
    m_forms = {};
    SolutionsList->clear();
    m_solutionsNote->clear();
    m_loops->setLoops(m_task.map.variables(), {});
    showProgress();
}

void TTrainer::takeTask(const TrainerTask& task) {
    // A task with no variables leaves the current one, but the window is still shown.
    if (task.map.variables() >= 1)
        setTask(task);
    showOrRaise();
}

void TTrainer::NewTaskButtonClick() {
    setTask({RandomTaskFunction(VarCountBox->value(), m_rng), {}});
}

void TTrainer::TrainerGridClick(int column, int row) {
    // Headers and points outside the map change nothing and keep the verdict.
    if (!m_task.map.contains(column, row))
        return;
    m_task.map.toggle(column, row);
    m_gridModel->refresh();
    // A changed map is a task of the student's own: the first try starts again.
    m_firstTry = true;
    clearAnswerState();
}

void TTrainer::CheckButtonClick() {
    m_check.start(
        Stoppable([task = m_task, text = AnswerEdit->text(), k = kind()](const SearchControl& control) {
            return CheckAnswer(task, text, k, control);
        }),
        [this](const std::optional<CheckResult>& r) {
            if (r)
                showVerdict(*r);
        });
    // Set after start(), so showSearching sees the check running and shows the stop button.
    platform::setLiveText(VerdictLabel, QStringLiteral("Идёт поиск минимальной формы для проверки…"));
    m_gridModel->setMarked(-1);
    showSearching();
}

void TTrainer::showVerdict(const CheckResult& r) {
    // This search has finished, so the button stays only if the list search still runs.
    showSearching();
    platform::setLiveText(VerdictLabel, r.message);
    // Only a wrong answer marks a cell: the minterm where it differs from the task.
    m_gridModel->setMarked(r.verdict == Verdict::NotEquivalent ? r.differingMinterm : -1);
    if (r.verdict == Verdict::Malformed) {
        // A slip of the keyboard is not an answer: it costs no try.
        AnswerEdit->setFocus();
        // faultPosition 3 puts the cursor at 2, between the second and third characters.
        AnswerEdit->setCursorPosition(r.faultPosition - 1);
        return;
    }
    // Only a minimal answer on the first try counts; a wrong or non-minimal check uses the first
    // try up, so a later correct answer adds nothing.
    if (m_firstTry && r.verdict == Verdict::Minimal)
        ++m_solvedAtFirstTry;
    m_firstTry = false;
    showProgress();
}

void TTrainer::SolutionsButtonClick() {
    // Kept for showForms, which formats and names the forms by the kind asked for, not the box's
    // later state.
    m_formsKind = kind();
    m_firstTry = false; // the answer has been seen
    m_forms = {};
    SolutionsList->clear();
    // Old loops and list go before the new search, so a stopped search leaves none of them behind.
    m_loops->setLoops(m_task.map.variables(), {});
    m_list.start(
        Stoppable([f = m_task.map.function(), k = m_formsKind, budget = m_listBudget](SearchControl control) {
            // The deadline is set when the search starts running, not at the click; with the
            // default 1500 ms it lists for 1.5 s from its start.
            control.listUntil = SearchClock::now() + budget;
            return k == FormKind::SumOfProducts ? AllMinimumSumsOfProducts(f, kListLimit, control)
                                                : AllMinimumProductsOfSums(f, kListLimit, control);
        }),
        [this](const std::optional<MinimalForms>& forms) {
            if (forms)
                showForms(*forms);
        });
    platform::setLiveText(m_solutionsNote, QStringLiteral("Идёт поиск минимальных форм…"));
    showSearching();
}

void TTrainer::showForms(const MinimalForms& forms) {
    showSearching();
    m_forms = forms;
    SolutionsList->clear();
    // One list row per cover, in the order the search returned them.
    for (const std::vector<Cube>& cover : m_forms.covers)
        SolutionsList->addItem(m_formsKind == FormKind::SumOfProducts ? FormatSumOfProducts(cover)
                                                                      : FormatProductOfSums(cover));
    const QString what = m_formsKind == FormKind::SumOfProducts ? QStringLiteral("сумм произведений")
                                                                : QStringLiteral("произведений сумм");
    // A truncated list is reported before a search stopped by time.
    if (m_forms.truncated)
        platform::setLiveText(
            m_solutionsNote,
            QStringLiteral("Минимальных %1 больше %2; показаны первые %2.").arg(what).arg(kListLimit));
    else if (m_forms.stopped)
        platform::setLiveText(m_solutionsNote,
                              QStringLiteral("Поиск остановлен по времени: показано минимальных %1: %2; "
                                             "могут быть и другие.")
                                  .arg(what)
                                  .arg(m_forms.covers.size()));
    else
        platform::setLiveText(m_solutionsNote,
                              QStringLiteral("Минимальных %1: %2.").arg(what).arg(m_forms.covers.size()));
    // Selects the first form so its loops appear; with no covers there is no row 0 and the loops
    // stay cleared.
    SolutionsList->setCurrentRow(0);
}

void TTrainer::showSearching() {
    CancelSearchButton->setVisible(searching());
}

void TTrainer::stopSearches(bool say) {
    // stop() comes first in each condition, so both searches stop even when `say` is false.
    if (m_check.stop() && say)
        platform::setLiveText(VerdictLabel, QStringLiteral("Проверка остановлена."));
    if (m_list.stop() && say)
        platform::setLiveText(m_solutionsNote, QStringLiteral("Поиск минимальных форм остановлен."));
    showSearching();
}

void TTrainer::CancelSearchButtonClick() {
    stopSearches(true);
}

void TTrainer::hideEvent(QHideEvent* event) {
    // Hiding the window stops both searches and reports any that ran.
    stopSearches(true);
    TForm::hideEvent(event);
}

void TTrainer::showSolution(int index) {
    // A row outside the forms, including -1, clears the loops.
    if (index < 0 || index >= int(m_forms.covers.size())) {
        m_loops->setLoops(m_task.map.variables(), {});
        return;
    }
    m_loops->setLoops(m_task.map.variables(), m_forms.covers[size_t(index)]);
}

std::vector<std::vector<LoopPiece>> TTrainer::drawnLoops() const {
    // A copy of the overlay's pieces, one vector per product of the chosen form.
    return m_loops->loops();
}

// No click or toggleRequested handler is connected here, so this map cannot be changed from its
// view.
TaskMapView::TaskMapView(QWidget* parent) : MapGridView(parent) {
    m_model = new MapGridModel(m_map, MapGridModel::Align::Centre, this);
    setModel(m_model);
}

void TaskMapView::setFunction(const BooleanFunction& f) {
    // The map is replaced, then the model refreshed and the view resized to its new lines.
    m_map = KarnaughMap(f);
    m_model->refresh();
    fitToModel();
}
