#include "Trainer.h"

#include "ConnectHandler.h"
#include "Look.h"
#include "WorkPool.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTableView>
#include <QtConcurrent/QtConcurrentRun>

using namespace karnaugh;

TTrainer* Trainer = nullptr;

template <class Result> OffThreadSearch<Result>::~OffThreadSearch() {
    stop();
    // The search sees its flag within one step; waiting keeps no work alive past the window.
    m_future.waitForFinished();
}

template <class Result> void OffThreadSearch<Result>::start(Work work, Done done) {
    stop();
    const int generation = ++m_generation;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    m_future =
        QtConcurrent::run(platform::workPool(), [work = std::move(work), cancel]() -> std::optional<Result> {
            SearchControl control;
            control.cancel = cancel.get();
            try {
                return work(control);
            } catch (const SearchStopped&) {
                return std::nullopt;
            }
        });
    auto* watcher = new QFutureWatcher<std::optional<Result>>(m_context);
    platform::connectHandler(watcher, &QFutureWatcherBase::finished, m_context,
                             [this, watcher, generation, done = std::move(done)] {
                                 watcher->deleteLater();
                                 if (generation != m_generation)
                                     return;
                                 m_cancel.reset();
                                 if (const std::optional<Result> r = watcher->result())
                                     done(*r);
                             });
    watcher->setFuture(m_future);
}

template <class Result> bool OffThreadSearch<Result>::stop() {
    ++m_generation;
    if (!m_cancel)
        return false;
    m_cancel->store(true);
    m_cancel.reset();
    return true;
}

namespace {

constexpr int kColumnPitch = 33; // the calculator's cell pitch, grid line included
constexpr int kRowPitch = 17;
constexpr int kListLimit = 50;

QColor MarkedCellColor() {
    return QColor(0xFF, 0xA8, 0xA8);
}

// Loop colours far apart in hue and dark enough to stand out on white cells.
QColor LoopColor(int k) {
    return QColor::fromHsv((k * 137) % 360, 255, 190);
}

} // namespace

// The task's map in the calculator's layout; line 0 and column 0 hold the Gray-code headers.
class TrainerGridModel : public QAbstractTableModel {
public:
    TrainerGridModel(const TrainerTask& task, QObject* parent) : QAbstractTableModel(parent), m_task(task) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_task.map.shape().rows + 1;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_task.map.shape().cols + 1;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const int c = index.column(), r = index.row();
        const int n = m_task.map.variables();
        const bool header = c == 0 || r == 0;
        const bool marked = !header && m_marked >= 0 && int(MintermAtCell(n, c, r)) == m_marked;
        switch (role) {
        case Qt::DisplayRole:
            return m_task.map.text(c, r);
        case Qt::BackgroundRole:
            return header ? look::clBtnFace() : marked ? MarkedCellColor() : look::clWindow();
        case Qt::ForegroundRole:
            return look::clBlack();
        case Qt::TextAlignmentRole:
            // Centred, so that a loop rings the digit instead of crossing it.
            return int(header ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
        default:
            return {};
        }
    }

    void setMarked(int minterm) {
        m_marked = minterm;
        refresh();
    }
    int marked() const { return m_marked; }
    void refresh() {
        beginResetModel();
        endResetModel();
    }

private:
    const TrainerTask& m_task;
    int m_marked = -1;
};

// The loops of one form, painted over the map's cells; clicks pass through to the map.
class TrainerLoops : public QWidget {
public:
    explicit TrainerLoops(QTableView* grid) : QWidget(grid->viewport()), m_grid(grid) {
        setObjectName(QStringLiteral("TrainerLoops"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    void setLoops(int variables, const std::vector<Cube>& cubes) {
        m_loops.clear();
        for (const Cube& c : cubes)
            m_loops.push_back(LoopPieces(variables, c));
        fit();
    }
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
        auto cellRect = [&](int column, int row) { return m_grid->visualRect(model->index(row, column)); };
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

TTrainer::TTrainer(QWidget* parent)
    : TForm(QStringLiteral("Trainer"), QStringLiteral("Тренажёр минимизации"), parent),
      m_rng(QRandomGenerator::global()->generate()) {
    setClientSize(760, 620);
    setBorder(Border::Single);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
    client()->setFont(look::tahomaPt(8));
    buildControls();
    setTask({RandomTaskFunction(VarCountBox->value(), m_rng), {}});
}

TTrainer::~TTrainer() = default;

QLabel* TTrainer::addCaption(const QString& text, int left, int top, const char* name) {
    auto* label = new QLabel(text, client());
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(look::tahomaPt(8, true));
    look::setFontColor(label, look::clBlack());
    label->adjustSize();
    label->move(left, top);
    return label;
}

void TTrainer::buildControls() {
    addCaption(QStringLiteral("Переменных:"), 8, 14, "VarCountCaption");
    VarCountBox = new QSpinBox(client());
    VarCountBox->setObjectName(QStringLiteral("VarCountBox"));
    VarCountBox->setGeometry(96, 10, 45, 22);
    VarCountBox->setRange(2, 6);
    VarCountBox->setValue(4);
    VarCountBox->setToolTip(QStringLiteral("Число переменных новой задачи"));
    look::setBaseBackground(VarCountBox, look::clWindow());

    NewTaskButton = new QPushButton(QStringLiteral("Новая задача"), client());
    NewTaskButton->setObjectName(QStringLiteral("NewTaskButton"));
    NewTaskButton->setGeometry(149, 9, 130, 25);
    platform::connectHandler(NewTaskButton, &QPushButton::clicked, this, &TTrainer::NewTaskButtonClick);

    m_progress = addCaption(QString(), 296, 14, "ProgressLabel");

    CancelSearchButton = new QPushButton(QStringLiteral("Остановить поиск"), client());
    CancelSearchButton->setObjectName(QStringLiteral("CancelSearchButton"));
    CancelSearchButton->setGeometry(602, 9, 150, 25);
    CancelSearchButton->setToolTip(QStringLiteral("Прервать поиск минимальных форм"));
    CancelSearchButton->hide();
    platform::connectHandler(CancelSearchButton, &QPushButton::clicked, this,
                             &TTrainer::CancelSearchButtonClick);

    m_axes = addCaption(QString(), 8, 42, "AxesLabel");
    m_axes->setWordWrap(true);
    m_axes->setGeometry(8, 40, 744, 28);
    m_axes->setTextFormat(Qt::PlainText);

    TrainerGrid = new QTableView(client());
    TrainerGrid->setObjectName(QStringLiteral("TrainerGrid"));
    m_gridModel = new TrainerGridModel(m_task, this);
    TrainerGrid->setModel(m_gridModel);
    TrainerGrid->move(8, 72);
    TrainerGrid->setToolTip(QStringLiteral("Карта Карно: щелчок по клетке меняет её значение"));
    TrainerGrid->horizontalHeader()->hide();
    TrainerGrid->verticalHeader()->hide();
    for (QHeaderView* header : {TrainerGrid->horizontalHeader(), TrainerGrid->verticalHeader()}) {
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    TrainerGrid->horizontalHeader()->setDefaultSectionSize(kColumnPitch);
    TrainerGrid->verticalHeader()->setDefaultSectionSize(kRowPitch);
    TrainerGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TrainerGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TrainerGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TrainerGrid->setSelectionMode(QAbstractItemView::NoSelection);
    TrainerGrid->setFocusPolicy(Qt::NoFocus);
    TrainerGrid->setFrameStyle(QFrame::Box | QFrame::Plain);
    TrainerGrid->setLineWidth(2);
    look::setBaseBackground(TrainerGrid, look::clWindow());
    platform::connectHandler(TrainerGrid, &QTableView::clicked, this, [this](const QModelIndex& index) {
        TrainerGridClick(index.column(), index.row());
    });
    m_loops = new TrainerLoops(TrainerGrid);

    addCaption(QStringLiteral("Ваш ответ:"), 8, 380, "AnswerCaption");
    AnswerEdit = new QLineEdit(client());
    AnswerEdit->setObjectName(QStringLiteral("AnswerEdit"));
    AnswerEdit->setGeometry(96, 376, 656, 22);
    AnswerEdit->setPlaceholderText(QStringLiteral("например, X1~.X2+X3"));
    AnswerEdit->setToolTip(QStringLiteral("Минимальная форма в записи калькулятора: ~ после переменной, "
                                          "«.» между сомножителями, «+» между слагаемыми"));
    look::setBaseBackground(AnswerEdit, look::clWindow());
    platform::connectHandler(AnswerEdit, &QLineEdit::returnPressed, this, &TTrainer::CheckButtonClick);

    ProductOfSumsBox = new QCheckBox(QStringLiteral("Произведение сумм"), client());
    ProductOfSumsBox->setObjectName(QStringLiteral("ProductOfSumsBox"));
    ProductOfSumsBox->setGeometry(96, 406, 300, 20);
    ProductOfSumsBox->setFont(look::tahomaPt(8, true));
    ProductOfSumsBox->setToolTip(QStringLiteral("Отвечать произведением сумм, например (X1+X2~).X3"));
    look::setFontColor(ProductOfSumsBox, look::clBlack());
    platform::connectHandler(ProductOfSumsBox, &QCheckBox::toggled, this, [this] { clearAnswerState(); });

    CheckButton = new QPushButton(QStringLiteral("Проверить"), client());
    CheckButton->setObjectName(QStringLiteral("CheckButton"));
    CheckButton->setGeometry(444, 403, 150, 25);
    platform::connectHandler(CheckButton, &QPushButton::clicked, this, &TTrainer::CheckButtonClick);

    SolutionsButton = new QPushButton(QStringLiteral("Показать решение"), client());
    SolutionsButton->setObjectName(QStringLiteral("SolutionsButton"));
    SolutionsButton->setGeometry(602, 403, 150, 25);
    platform::connectHandler(SolutionsButton, &QPushButton::clicked, this, &TTrainer::SolutionsButtonClick);

    VerdictLabel = new QLabel(client());
    VerdictLabel->setObjectName(QStringLiteral("VerdictLabel"));
    VerdictLabel->setGeometry(8, 436, 744, 50);
    VerdictLabel->setWordWrap(true);
    VerdictLabel->setTextFormat(Qt::PlainText); // the student's text is never read as markup
    VerdictLabel->setFont(look::tahomaPt(8, true));
    VerdictLabel->setFrameStyle(QFrame::Box | QFrame::Plain);
    VerdictLabel->setMargin(4);
    look::setBackground(VerdictLabel, look::clWindow());

    m_solutionsNote = addCaption(QString(), 8, 493, "SolutionsNote");
    m_solutionsNote->setFixedWidth(744);
    SolutionsList = new QListWidget(client());
    SolutionsList->setObjectName(QStringLiteral("SolutionsList"));
    SolutionsList->setGeometry(8, 512, 744, 100);
    SolutionsList->setToolTip(QStringLiteral("Выберите форму, чтобы увидеть её контуры на карте"));
    look::setBaseBackground(SolutionsList, look::clWindow());
    platform::connectHandler(SolutionsList, &QListWidget::currentRowChanged, this, &TTrainer::showSolution);
}

FormKind TTrainer::kind() const {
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
    m_gridModel->refresh();
    TrainerGrid->setFixedSize(kColumnPitch * m_gridModel->columnCount() + 5,
                              kRowPitch * m_gridModel->rowCount() + 5);

    QString axes = MapAxesText(n) + QStringLiteral(". Щелчок по клетке меняет её значение.");
    QStringList renamed;
    for (int v = 1; v <= n && v <= m_task.names.size(); ++v)
        if (!m_task.names[v - 1].isEmpty() && m_task.names[v - 1] != QStringLiteral("X%1").arg(v))
            renamed << QStringLiteral("X%1 = %2").arg(v).arg(m_task.names[v - 1]);
    if (!renamed.isEmpty())
        axes += QStringLiteral(" Имена калькулятора: %1.").arg(renamed.join(QStringLiteral(", ")));
    m_axes->setText(axes);

    AnswerEdit->clear();
    m_firstTry = true;
    clearAnswerState();
}

void TTrainer::clearAnswerState() {
    stopSearches(false);
    VerdictLabel->clear();
    m_gridModel->setMarked(-1);
    m_forms = {};
    SolutionsList->clear();
    m_solutionsNote->clear();
    m_loops->setLoops(m_task.map.variables(), {});
    showProgress();
}

void TTrainer::takeTask(const TrainerTask& task) {
    if (task.map.variables() >= 1)
        setTask(task);
    showOrRaise();
}

void TTrainer::NewTaskButtonClick() {
    setTask({RandomTaskFunction(VarCountBox->value(), m_rng), {}});
}

void TTrainer::TrainerGridClick(int column, int row) {
    if (!m_task.map.contains(column, row))
        return;
    m_task.map.toggle(column, row);
    m_gridModel->refresh();
    // A changed map is a task of the student's own: the first try starts again.
    m_firstTry = true;
    clearAnswerState();
}

void TTrainer::CheckButtonClick() {
    m_check.start([task = m_task, text = AnswerEdit->text(),
                   k = kind()](const SearchControl& control) { return CheckAnswer(task, text, k, control); },
                  [this](const CheckResult& r) { showVerdict(r); });
    VerdictLabel->setText(QStringLiteral("Идёт поиск минимальной формы для проверки…"));
    m_gridModel->setMarked(-1);
    showSearching();
}

void TTrainer::showVerdict(const CheckResult& r) {
    showSearching();
    VerdictLabel->setText(r.message);
    m_gridModel->setMarked(r.verdict == Verdict::NotEquivalent ? r.differingMinterm : -1);
    if (r.verdict == Verdict::Malformed) {
        // A slip of the keyboard is not an answer: it costs no try.
        AnswerEdit->setFocus();
        AnswerEdit->setCursorPosition(r.faultPosition - 1);
        return;
    }
    if (m_firstTry && r.verdict == Verdict::Minimal)
        ++m_solvedAtFirstTry;
    m_firstTry = false;
    showProgress();
}

void TTrainer::SolutionsButtonClick() {
    m_formsKind = kind();
    m_firstTry = false; // the answer has been seen
    m_forms = {};
    SolutionsList->clear();
    m_loops->setLoops(m_task.map.variables(), {});
    m_list.start(
        [f = m_task.map.function(), k = m_formsKind, budget = m_listBudget](SearchControl control) {
            control.listUntil = SearchClock::now() + budget;
            return k == FormKind::SumOfProducts ? AllMinimumSumsOfProducts(f, kListLimit, control)
                                                : AllMinimumProductsOfSums(f, kListLimit, control);
        },
        [this](const MinimalForms& forms) { showForms(forms); });
    m_solutionsNote->setText(QStringLiteral("Идёт поиск минимальных форм…"));
    showSearching();
}

void TTrainer::showForms(const MinimalForms& forms) {
    showSearching();
    m_forms = forms;
    SolutionsList->clear();
    for (const std::vector<Cube>& cover : m_forms.covers)
        SolutionsList->addItem(m_formsKind == FormKind::SumOfProducts ? FormatSumOfProducts(cover)
                                                                      : FormatProductOfSums(cover));
    const QString what = m_formsKind == FormKind::SumOfProducts ? QStringLiteral("сумм произведений")
                                                                : QStringLiteral("произведений сумм");
    if (m_forms.truncated)
        m_solutionsNote->setText(
            QStringLiteral("Минимальных %1 больше %2; показаны первые %2.").arg(what).arg(kListLimit));
    else if (m_forms.stopped)
        m_solutionsNote->setText(QStringLiteral("Поиск остановлен по времени: показано минимальных %1: %2; "
                                                "могут быть и другие.")
                                     .arg(what)
                                     .arg(m_forms.covers.size()));
    else
        m_solutionsNote->setText(QStringLiteral("Минимальных %1: %2.").arg(what).arg(m_forms.covers.size()));
    SolutionsList->setCurrentRow(0);
}

void TTrainer::showSearching() {
    CancelSearchButton->setVisible(searching());
}

void TTrainer::stopSearches(bool say) {
    if (m_check.stop() && say)
        VerdictLabel->setText(QStringLiteral("Проверка остановлена."));
    if (m_list.stop() && say)
        m_solutionsNote->setText(QStringLiteral("Поиск минимальных форм остановлен."));
    showSearching();
}

void TTrainer::CancelSearchButtonClick() {
    stopSearches(true);
}

void TTrainer::hideEvent(QHideEvent* event) {
    stopSearches(true);
    TForm::hideEvent(event);
}

void TTrainer::showSolution(int index) {
    if (index < 0 || index >= int(m_forms.covers.size())) {
        m_loops->setLoops(m_task.map.variables(), {});
        return;
    }
    m_loops->setLoops(m_task.map.variables(), m_forms.covers[size_t(index)]);
}

std::vector<std::vector<LoopPiece>> TTrainer::drawnLoops() const {
    return m_loops->loops();
}

TaskMapView::TaskMapView(QWidget* parent) : QTableView(parent) {
    m_model = new TrainerGridModel(m_task, this);
    setModel(m_model);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    horizontalHeader()->setDefaultSectionSize(kColumnPitch);
    verticalHeader()->setDefaultSectionSize(kRowPitch);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(2);
    look::setBaseBackground(this, look::clWindow());
}

void TaskMapView::setFunction(const BooleanFunction& f) {
    m_task.map = KarnaughMap(f);
    m_model->refresh();
    setFixedSize(kColumnPitch * m_model->columnCount() + 5, kRowPitch * m_model->rowCount() + 5);
}
