// Times the formula window's buttons on the largest benchmark formulas, as a user would press them:
// the truth table until its first screen is painted (with the resident memory it adds), scrolling
// jumps through it, the equivalence check and the perfect forms.
// Usage: formula_window_measure [benchmark input folder]   (run with QT_QPA_PLATFORM=offscreen)
#include "Additionally.h"
#include "FormulaEngine.h"
#include "LongTableView.h"
#include "Look.h"
#include "MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

long residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

QString readFormula(const QDir& folder, const QString& name) {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    return QString::fromLatin1(file.readAll().trimmed());
}

double millisecondsOf(const std::function<void()>& action) {
    QElapsedTimer timer;
    timer.start();
    action();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    look::registerFonts();
    const QDir inputs(argc > 1 ? QString::fromLocal8Bit(argv[1])
                               : QStringLiteral("/work/shared/bench-inputs"));
    QString lastMessage;
    platform::setMessageInterceptor([&](const platform::MessageRequest& r) {
        lastMessage = r.text;
        return platform::MbOk;
    });

    TAdditionally window;
    window.showWithTab(TAdditionally::TruthTableTab);
    QApplication::processEvents();
    LongTableView* grid = window.StringGrid1;
    window.formula->setText(readFormula(inputs, QStringLiteral("tt_n26.txt")));
    grid->grab();

    const long before = residentKilobytes();
    const double ready = millisecondsOf([&] {
        window.Button1->click();
        QApplication::processEvents();
        grid->grab(); // the first screen of the new table is painted
    });
    const long after = residentKilobytes();
    std::printf("truth table tt_n26: %d rows x %d columns, ready to scroll in %.1f ms, %.1f MB added\n",
                grid->model()->rowCount(), grid->model()->columnCount(), ready, (after - before) / 1024.0);

    QScrollBar* bar = grid->verticalScrollBar();
    const int jumps = 200;
    const double scrolling = millisecondsOf([&] {
        for (int i = 1; i <= jumps; ++i) {
            bar->setValue(int(qint64(bar->maximum()) * i / jumps));
            grid->grab();
        }
    });
    std::printf("scroll jump and repaint: %.2f ms each\n", scrolling / jumps);

    // The first click, then the median of further clicks beside the engine's own call, so that what
    // the window adds shows apart from what the first use of the tables costs.
    window.showWithTab(TAdditionally::EquivalenceTab);
    for (const char* pair : {"eq_n16", "eq_n20", "eq_n26", "eqx_n16", "eqx_n20", "eqx_n26"}) {
        window.Edit1->setText(readFormula(inputs, QStringLiteral("%1_1.txt").arg(QLatin1String(pair))));
        window.Edit3->setText(readFormula(inputs, QStringLiteral("%1_2.txt").arg(QLatin1String(pair))));
        const double first = millisecondsOf([&] { window.Button2->click(); });
        const QByteArray f1 = formula::takeFormula(window.Edit1->text());
        const QByteArray f2 = formula::takeFormula(window.Edit3->text());
        const double firstRows = millisecondsOf([&] { formula::CheckEquivalenceByRows(f1, f2); });
        std::vector<double> clicks, engine, rows;
        // Separate runs: a row comparison just before would leave the caches cold for the next click.
        for (int i = 0; i < 21; ++i)
            clicks.push_back(millisecondsOf([&] { window.Button2->click(); }));
        for (int i = 0; i < 21; ++i)
            engine.push_back(millisecondsOf([&] { formula::CheckEquivalence(f1, f2); }));
        for (int i = 0; i < 21; ++i)
            rows.push_back(millisecondsOf([&] { formula::CheckEquivalenceByRows(f1, f2); }));
        const auto median = [](std::vector<double>& v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        std::printf(
            "equivalence %s: first click %.3f ms, median click %.3f ms, engine alone %.3f ms, \"%s\"; "
            "every row: first %.3f ms, median %.3f ms\n",
            pair, first, median(clicks), median(engine), qPrintable(lastMessage), firstRows, median(rows));
    }

    window.showWithTab(TAdditionally::PerfectFormsTab);
    window.Edit2->setText(readFormula(inputs, QStringLiteral("tt_n26.txt")));
    window.CheckBox1->setChecked(true);
    window.CheckBox2->setChecked(true);
    const double forms = millisecondsOf([&] { window.Button3->click(); });
    std::printf("perfect forms tt_n26: %.1f ms\n", forms);
    return 0;
}
