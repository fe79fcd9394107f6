// What a screen reader gets, read through Qt's own accessibility interfaces (no bus needed):
// every focusable control that shows has a name, the maps' cells name their input combination,
// and focus shows on every control that takes it.
#include "Announce.h"
#include "Application.h"
#include "ClassResults.h"
#include "HelpWindow.h"
#include "KarnaughALL.h"
#include "Look.h"
#include "MainForm.h"
#include "ProgramWindows.h"
#include "Trainer.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace {

QString describe(const QObject* o) {
    return QStringLiteral("%1 '%2'").arg(QString::fromLatin1(o->metaObject()->className()), o->objectName());
}

QWidget* topWindow(const QString& name) {
    if (name == QLatin1String("HelpWindow")) {
        HelpWindow::showHelp();
        return HelpWindow::instance();
    }
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == name)
            return top;
    for (QWidget* child : MainForm->findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly))
        if (child->isWindow())
            return child;
    return nullptr;
}

// The widgets a keyboard user can land on, found by walking the window's accessibility tree
// (the tree, not the widget list: a control the tree leaves out is not read at all).
void walk(QAccessibleInterface* iface, QList<QAccessibleInterface*>& out, int depth = 0) {
    if (!iface || depth > 40)
        return;
    out << iface;
    // The cells of a table or list are checked on their own; a 16 x 16 map is 289 of them.
    if (iface->tableInterface() || iface->role() == QAccessible::List)
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        walk(iface->child(i), out, depth + 1);
}

// The value of variable v at a cell as its headers show it: a column header's digits read the
// odd variables from the highest down to X1, a row header's the even ones down to X2.
int headerDigit(const QString& header, int variable) {
    const int fromRight = (variable - 1) / 2;
    return header.at(header.size() - 1 - fromRight) == u'1' ? 1 : 0;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyControlNamed_data();
    void everyControlNamed();
    void mapCellsNameTheirCombination_data();
    void mapCellsNameTheirCombination();
    void focusShows_data();
    void focusShows();
    void picturesSayWhatTheyShow_data();
    void picturesSayWhatTheyShow();
    void changesAreAnnounced_data();
    void changesAreAnnounced();

private:
    QWidget* show(const QString& window, int tab);
};

void AccessibilityTest::initTestCase() {
    look::registerFonts();
    createWindows();
    MainForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
}

void AccessibilityTest::cleanupTestCase() {
    destroyWindows();
}

QWidget* AccessibilityTest::show(const QString& window, int tab) {
    QWidget* w = topWindow(window);
    if (!w)
        return nullptr;
    if (tab >= 0)
        MainForm->pageControl()->setCurrentIndex(tab);
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowExposed(w))
        return nullptr;
    if (window == QLatin1String("KarnaughALL")) {
        // The map shows once an expression is worked out.
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("Edit9"));
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("X1~.X2.X3+X1.X2~+X3.X4~"));
        w->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    }
    return w;
}

void AccessibilityTest::everyControlNamed_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("tab");
    for (int tab = 0; tab < 6; ++tab)
        QTest::addRow("MainForm tab %d", tab + 1) << QStringLiteral("MainForm") << tab;
    // Every window of the program's table, so that a window added to it is walked too.
    for (const ProgramWindow& pw : programWindows())
        if (qstrcmp(pw.formName, "MainForm") != 0)
            QTest::newRow(pw.formName) << QString::fromLatin1(pw.formName) << -1;
    QTest::newRow("HelpWindow") << QStringLiteral("HelpWindow") << -1;
}

void AccessibilityTest::everyControlNamed() {
    QFETCH(QString, window);
    QFETCH(int, tab);
    if (window == QLatin1String("HelpWindow") && !topWindow(window))
        QSKIP("the help pages are not beside the test");
    QWidget* w = show(window, tab);
    QVERIFY2(w, qPrintable(window));

    // Every page of a window's own tabs; the main window's page is the row's own.
    auto* tabs = w == MainForm ? nullptr : w->findChild<QTabWidget*>();
    QStringList unnamed;
    int focusable = 0;
    for (int page = 0; page < (tabs ? tabs->count() : 1); ++page) {
        if (tabs)
            tabs->setCurrentIndex(page);
        QList<QAccessibleInterface*> all;
        walk(QAccessible::queryAccessibleInterface(w), all);
        for (QAccessibleInterface* iface : std::as_const(all)) {
            auto* widget = qobject_cast<QWidget*>(iface->object());
            if (!widget || !widget->isVisible() || widget->window() != w)
                continue;
            if (!iface->state().focusable || widget->focusPolicy() == Qt::NoFocus)
                continue;
            ++focusable;
            if (iface->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << describe(widget);
            // A reader names a drop-down list by its entry and reads its caption as its label.
            if (qobject_cast<QComboBox*>(widget)) {
                const auto labels = iface->relations(QAccessible::Label);
                if (labels.isEmpty() || labels.first().first->text(QAccessible::Name).trimmed().isEmpty())
                    unnamed << describe(widget) + QStringLiteral(" (no caption as its label)");
            }
        }
    }
    if (tabs)
        tabs->setCurrentIndex(0);
    if (w != MainForm)
        w->hide();
    QVERIFY(focusable > 0);
    QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("no name: ") + unnamed.join(QStringLiteral(", "))));
}

void AccessibilityTest::mapCellsNameTheirCombination_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("variables");
    QTest::newRow("calculator") << QStringLiteral("KarnaughALL") << 4;
    for (int n : {2, 3, 5, 6})
        QTest::addRow("trainer, %d variables", n) << QStringLiteral("Trainer") << n;
}

// Each data cell is named "X1=a, X2=b, ...: v" in the order of the variables; the values agree
// with the header digits a sighted user reads, and v with the cell's text. The table interface
// gives each cell its row and column header.
void AccessibilityTest::mapCellsNameTheirCombination() {
    QFETCH(QString, window);
    QFETCH(int, variables);
    QWidget* w = show(window, -1);
    QVERIFY(w);
    QTableView* grid = nullptr;
    if (window == QLatin1String("Trainer")) {
        Trainer->seedTasks(7);
        Trainer->VarCountBox->setValue(variables);
        Trainer->NewTaskButtonClick();
        grid = Trainer->TrainerGrid;
    } else {
        grid = KarnaughALL->StringGrid1;
    }
    QVERIFY(grid->isVisible());
    // Without a reader listening, Qt does not tell a table's interface of a model reset, and its
    // cells would still point into the old model: start from a fresh one.
    QAccessible::deleteAccessibleInterface(
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(grid)));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(table && table->tableInterface());
    QVERIFY(!table->text(QAccessible::Name).isEmpty());
    const QAbstractItemModel* m = grid->model();
    QCOMPARE(table->tableInterface()->rowCount(), m->rowCount());
    QCOMPARE(table->tableInterface()->columnCount(), m->columnCount());
    QStringList wrong;
    for (int r = 1; r < m->rowCount(); ++r)
        for (int c = 1; c < m->columnCount(); ++c) {
            QAccessibleInterface* cell = table->tableInterface()->cellAt(r, c);
            QVERIFY(cell);
            const QString columnHeader = m->index(0, c).data().toString();
            const QString rowHeader = m->index(r, 0).data().toString();
            QStringList parts;
            for (int v = 1; v <= variables; ++v)
                parts << QStringLiteral("X%1=%2").arg(v).arg(
                    headerDigit(v % 2 ? columnHeader : rowHeader, v));
            const QString text = m->index(r, c).data().toString();
            const QString expected = parts.join(QStringLiteral(", ")) + QStringLiteral(": ") +
                                     (text == QLatin1String("0") ? u'0' : u'1');
            const QString name = cell->text(QAccessible::Name);
            if (!name.startsWith(expected))
                wrong << QStringLiteral("(%1,%2) '%3', not '%4'").arg(c).arg(r).arg(name, expected);
            QAccessibleTableCellInterface* ci = cell->tableCellInterface();
            QVERIFY(ci);
            const QList<QAccessibleInterface*> rowHeads = ci->rowHeaderCells();
            const QList<QAccessibleInterface*> columnHeads = ci->columnHeaderCells();
            QCOMPARE(rowHeads.size(), 1);
            QCOMPARE(columnHeads.size(), 1);
            // A header names the variables its line fixes, each as the cell's name has it.
            const QStringList cellParts = name.section(u':', 0, 0).split(QStringLiteral(", "));
            for (QAccessibleInterface* head : {rowHeads.first(), columnHeads.first()}) {
                const QStringList headParts = head->text(QAccessible::Name).split(QStringLiteral(", "));
                for (const QString& part : headParts)
                    if (!cellParts.contains(part))
                        wrong << QStringLiteral("(%1,%2) header '%3'")
                                     .arg(c)
                                     .arg(r)
                                     .arg(head->text(QAccessible::Name));
            }
            // Header cells come back new and unregistered: the caller frees them.
            for (QAccessibleInterface* head : rowHeads + columnHeads)
                QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(head));
        }
    w->hide();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

void AccessibilityTest::focusShows_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("dark");
    for (bool dark : {false, true}) {
        const char* palette = dark ? "dark" : "light";
        for (int tab = 0; tab < 6; ++tab)
            QTest::addRow("MainForm tab %d, %s", tab + 1, palette)
                << QStringLiteral("MainForm") << tab << dark;
        for (const ProgramWindow& pw : programWindows())
            if (qstrcmp(pw.formName, "MainForm") != 0)
                QTest::addRow("%s, %s", pw.formName, palette)
                    << QString::fromLatin1(pw.formName) << -1 << dark;
    }
}

// Every control that takes the focus looks different with it, under a light and a dark desktop
// palette and on the panels painted in fixed colours.
void AccessibilityTest::focusShows() {
    QFETCH(QString, window);
    QFETCH(int, tab);
    QFETCH(bool, dark);
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&] {
        QApplication::setPalette(before);
        QCoreApplication::sendPostedEvents();
    });
    if (dark) {
        QPalette p = before;
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
            p.setColor(group, QPalette::WindowText, QColor(0xee, 0xee, 0xee));
            p.setColor(group, QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
            p.setColor(group, QPalette::Text, QColor(0xee, 0xee, 0xee));
            p.setColor(group, QPalette::Button, QColor(0x3c, 0x3c, 0x3c));
            p.setColor(group, QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
        }
        QApplication::setPalette(p);
        QCoreApplication::sendPostedEvents();
    }
    QWidget* w = show(window, tab);
    QVERIFY(w);
    QApplication::setActiveWindow(w);
    QTRY_COMPARE(QApplication::activeWindow(), w);
    QStringList unseen;
    int checked = 0;
    // Focus can make a window build or drop controls (a list's editor, a view's viewport): each is
    // held by a guard so that one deleted meanwhile is passed over.
    QList<QPointer<QWidget>> controls;
    for (QWidget* c : w->findChildren<QWidget*>())
        controls << c;
    for (const QPointer<QWidget>& c : std::as_const(controls)) {
        if (!c)
            continue;
        if (!c->isVisibleTo(w) || !c->isEnabled() || c->window() != w || !(c->focusPolicy() & Qt::TabFocus) ||
            c->focusProxy())
            continue;
        // The widget with a margin around it, where a focus ring of the panel's would lie.
        const auto look = [c] {
            QWidget* panel = c->parentWidget();
            return panel ? panel->grab(c->geometry().adjusted(-4, -4, 4, 4)).toImage() : c->grab().toImage();
        };
        w->setFocus();
        QCoreApplication::processEvents();
        const QImage without = look();
        if (!c)
            continue;
        c->setFocus(Qt::TabFocusReason);
        if (!c || !c->hasFocus())
            continue;
        // As after a Tab: the styles draw some focus frames only once the keyboard moved the focus.
        w->setAttribute(Qt::WA_KeyboardFocusChange);
        QCoreApplication::processEvents();
        if (!c)
            continue;
        const QImage with = look();
        ++checked;
        // For a look: BROVINTA_GRAB_DIR=/tmp/shots ./accessibility_test focusShows
        if (const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR"); !dir.isEmpty())
            with.save(QStringLiteral("%1/focus-%2-%3-%4.png")
                          .arg(dir, window, c->objectName(),
                               dark ? QStringLiteral("dark") : QStringLiteral("light")));
        if (with == without)
            unseen << QStringLiteral("%1 '%2'").arg(QString::fromLatin1(c->metaObject()->className()),
                                                    c->objectName());
    }
    if (w != MainForm)
        w->hide();
    QVERIFY(checked > 0);
    QVERIFY2(unseen.isEmpty(),
             qPrintable(QStringLiteral("focus not seen: ") + unseen.join(QStringLiteral(", "))));
}

void AccessibilityTest::picturesSayWhatTheyShow_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("text");
    QTest::newRow("map heading") << 0 << "Karno_col2"
                                 << "не X1, X2";
    QTest::newRow("map corner") << 0 << "Karno_corner"
                                << "Столбцы: X1 X2; строки: X3 X4";
    QTest::newRow("map grid") << 0 << "Karno_map"
                              << "";
    QTest::newRow("circuit's output") << 3 << "Bulya_or2"
                                      << "Элемент ИЛИ, выход схемы: F = X1*X2i + X1*X3*X2i + X1*X2*X4i";
    QTest::newRow("inverter") << 3 << "Bulya_invB"
                              << "Инвертор: X4i из X4";
    QTest::newRow("wire") << 3 << "Bulya_W5"
                          << "";
    QTest::newRow("bus") << 3 << "Bulya_bus1"
                         << "";
}

// A picture that carries meaning has a text; one that only decorates (empty text here) is
// hidden: neither named nor reported visible.
void AccessibilityTest::picturesSayWhatTheyShow() {
    QFETCH(int, tab);
    QFETCH(QString, picture);
    QFETCH(QString, text);
    QWidget* page = MainForm->pageControl()->widget(tab);
    auto* label = page->findChild<QLabel*>(picture);
    QVERIFY(label);
    QVERIFY(!label->pixmap().isNull());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), text);
    // Shown or not (a lesson reveals its pictures step by step), a decoration is never visible.
    if (text.isEmpty()) {
        MainForm->pageControl()->setCurrentIndex(tab);
        const bool wasHidden = label->isHidden();
        label->show();
        const bool invisible = iface->state().invisible;
        label->setHidden(wasHidden);
        QVERIFY(invisible);
    } else {
        QCOMPARE(iface->role(), QAccessible::Graphic);
    }
}

void AccessibilityTest::changesAreAnnounced_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("announced");
    QTest::newRow("trainer's verdict") << QStringLiteral("Trainer") << QStringLiteral("VerdictLabel");
    QTest::newRow("calculator's result") << QStringLiteral("KarnaughALL") << QStringLiteral("Memo1");
    QTest::newRow("class results' state") << QStringLiteral("ClassResults") << QStringLiteral("LoadState");
}

// A text that appears away from the focus raises the event a screen reader announces, with the
// text the control shows once the work is done.
void AccessibilityTest::changesAreAnnounced() {
    QFETCH(QString, window);
    QFETCH(QString, announced);
    QList<std::pair<QWidget*, QString>> said;
    platform::setAnnouncementObserver([&](QWidget* w, const QString& text) { said.append({w, text}); });
    const auto quiet = qScopeGuard([] { platform::setAnnouncementObserver({}); });
    QWidget* w = show(window, -1);
    QVERIFY(w);
    if (window == QLatin1String("Trainer")) {
        Trainer->AnswerEdit->setText(QStringLiteral("X1"));
        QTest::keyClick(Trainer->AnswerEdit, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!Trainer->searching(), 20000);
    } else if (window == QLatin1String("ClassResults")) {
        QTRY_VERIFY_WITH_TIMEOUT(!ClassResults->isLoading(), 20000);
    }
    auto* target = w->findChild<QWidget*>(announced);
    QVERIFY(target);
    const QString shown = QAccessible::queryAccessibleInterface(target)->text(
        qobject_cast<QLabel*>(target) ? QAccessible::Name : QAccessible::Value);
    w->hide();
    QVERIFY(!shown.isEmpty());
    QVERIFY2(!said.isEmpty(), "nothing announced");
    QCOMPARE(said.last().first, target);
    QCOMPARE(said.last().second, shown);
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
