// Under a dark desktop palette every visible text of every window stays readable: its colour
// and the colour it is drawn on differ by a contrast ratio of at least 4.5 : 1.
#include "About.h"
#include "AddQuestion.h"
#include "Additionally.h"
#include "Application.h"
#include "Authentication.h"
#include "FindingPrimeImplicants.h"
#include "HelpWindow.h"
#include "History.h"
#include "KarnaughALL.h"
#include "KarnaughALL2.h"
#include "LessonPlayer.h"
#include "Look.h"
#include "MainForm.h"
#include "PassChange.h"
#include "ProgramWindows.h"
#include "RadioGroup.h"
#include "StudentInfo.h"
#include "Trainer.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <iterator>

namespace {

// A desktop theme's palette, dark or light: the roles a theme sets for active and inactive windows.
QPalette desktopPalette(bool dark) {
    QPalette p;
    const QColor window = dark ? QColor(0x2b, 0x2b, 0x2b) : QColor(0xef, 0xef, 0xef);
    const QColor base = dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xff, 0xff, 0xff);
    const QColor text = dark ? QColor(0xee, 0xee, 0xee) : QColor(0x00, 0x00, 0x00);
    // Only the Active and Inactive groups are set, so the Disabled group keeps whatever the
    // default palette gives it; the windows check skips disabled controls anyway.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, dark ? QColor(0x3c, 0x3c, 0x3c) : QColor(0xef, 0xef, 0xef));
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, window);
        p.setColor(group, QPalette::ToolTipText, text);
    }
    return p;
}

// Sets the desktop palette and lets it reach every widget: existing widgets take a new application
// palette only when the posted change events are delivered.
void useDesktopPalette(const QPalette& palette) {
    // A palette set on the application reaches existing widgets through posted change events;
    // delivering them at once lets a grab made right after this call already show the new colours,
    // which both grab-and-compare loops below rely on.
    QApplication::setPalette(palette);
    QCoreApplication::sendPostedEvents();
}

// The colour a widget's text is drawn on: its own background when it paints one, else that of
// the nearest ancestor that does.
QColor surface(const QWidget* w) {
    // Walks from the widget up to its window; the window itself always counts as a painted
    // surface, so the walk stops at the latest there, and an invalid colour comes back only when
    // the chain ends without one.
    for (const QWidget* x = w; x; x = x->parentWidget()) {
        // A scroll area's viewport paints its own background even without autoFillBackground, so
        // text inside a list or editor is measured against the viewport, not the frame around it.
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(x->parentWidget());
            area && area->viewport() == x)
            return x->palette().color(x->backgroundRole());
        if (x->autoFillBackground() || x->isWindow())
            return x->palette().color(x->backgroundRole());
    }
    return {};
}

// One text colour paired with the colour directly under it; a control yields zero, one or several
// of these.
struct Sample {
    QColor text, background;
};

// The text and background colours of one control, or none when it shows no text of its own.
QList<Sample> samples(const QWidget* w) {
    const QPalette& pal = w->palette();
    // A label with no text, such as one holding only a picture, contributes nothing rather than a
    // meaningless pair.
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty())
            return {};
        return {{pal.color(label->foregroundRole()), surface(label)}};
    }
    // Check boxes and radio buttons draw their caption straight on the parent's surface in
    // WindowText; a command link uses ButtonText, but still on the surface behind it.
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w) ||
        qobject_cast<const QCommandLinkButton*>(w))
        return {{pal.color(qobject_cast<const QCommandLinkButton*>(w) ? QPalette::ButtonText
                                                                      : QPalette::WindowText),
                 surface(w)}};
    if (auto* box = qobject_cast<const QGroupBox*>(w))
        return box->title().isEmpty() ? QList<Sample>{}
                                      : QList<Sample>{{pal.color(QPalette::WindowText), surface(w)}};
    // A push button's caption sits on its own button face, so the face colour is used instead of
    // the surrounding surface.
    if (qobject_cast<const QPushButton*>(w))
        return {{pal.color(QPalette::ButtonText), pal.color(QPalette::Button)}};
    if (qobject_cast<const QLineEdit*>(w))
        return {{pal.color(QPalette::Text), pal.color(QPalette::Base)}};
    // Editors, lists and tables give one sample for the view's own text on its viewport, then one
    // per filled model cell.
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(w)) {
        const QPalette& vp = area->viewport()->palette();
        QList<Sample> out{{pal.color(QPalette::Text), vp.color(area->viewport()->backgroundRole())}};
        if (auto* view = qobject_cast<const QAbstractItemView*>(w); view && view->model()) {
            const QAbstractItemModel* m = view->model();
            // Only the top-left 20 by 20 cells are looked at, so a large model adds at most 400
            // samples.
            for (int r = 0; r < qMin(m->rowCount(), 20); ++r)
                for (int c = 0; c < qMin(m->columnCount(), 20); ++c) {
                    const QModelIndex i = m->index(r, c);
                    if (i.data().toString().isEmpty())
                        continue;
                    // A cell's own Foreground or Background role wins; without one, the cell falls
                    // back to palette Text on the viewport's Base colour, not on its
                    // backgroundRole.
                    const QVariant fg = i.data(Qt::ForegroundRole), bg = i.data(Qt::BackgroundRole);
                    out << Sample{fg.isValid() ? fg.value<QBrush>().color() : pal.color(QPalette::Text),
                                  bg.isValid() ? bg.value<QBrush>().color() : vp.color(QPalette::Base)};
                }
        }
        return out;
    }
    return {};
}

// Every window but the main one, by object name; the main window is looked at tab by tab.
const char* const kOtherWindows[] = {
    "About",        "AddQuestion",    "History",     "FindingPrimeImplicants", "StudentInfo", "KarnaughALL",
    "KarnaughALL2", "Authentication", "PassChange",  "Additionally",           "Trainer",     "QuestionBanks",
    "GenerateTest", "ClassResults",   "ManageTests", "CreateAssignment",       "Assignment",  "HelpWindow"};

// Failure text such as "QLabel Label3 'first thirty characters'": class name, object name and, for
// labels only, the start of the caption.
QString describe(const QWidget* w) {
    QString text;
    if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text().left(30);
    return QStringLiteral("%1 %2 '%3'")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

} // namespace

// QtTest runs the private slots in declaration order, each data function feeding rows to its
// namesake; all rows share the windows created once in initTestCase.
class ContrastTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void windows_data();
    void windows();
    void everyWindowListed();
    void schemeColoursAgainstBlack_data();
    void schemeColoursAgainstBlack();
    void fixedPanelsIgnoreTheDesktop_data();
    void fixedPanelsIgnoreTheDesktop();

private:
    // Brings one window, tab and lesson state on screen, returning nullptr on any step that fails
    // so the caller can report the row.
    static QWidget* showWindow(const QString& window, int tab, bool played);
};

void ContrastTest::initTestCase() {
    // Fonts are registered and the dark palette set before the windows exist, so every widget is
    // created under the dark desktop.
    look::registerFonts();
    useDesktopPalette(desktopPalette(true));
    createWindows();
    MainForm->show();
}

void ContrastTest::cleanupTestCase() {
    destroyWindows();
}

// Rows: 6 main-window tabs as they open, 4 of them again with their lesson played, and one per
// entry of kOtherWindows with tab -1, which is 6 + 4 + 18 = 28 rows.
void ContrastTest::windows_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("played");
    for (int tab = 0; tab < 6; ++tab)
        QTest::addRow("MainForm tab %d", tab + 1) << QStringLiteral("MainForm") << tab << false;
    // The lessons' coloured panels and labels show only while a lesson is played.
    for (int tab = 0; tab < 4; ++tab)
        QTest::addRow("MainForm tab %d played", tab + 1) << QStringLiteral("MainForm") << tab << true;
    for (const char* form : kOtherWindows)
        QTest::newRow(form) << QString::fromLatin1(form) << -1 << false;
}

// A window added to the program's table is looked at here too, not silently left out.
void ContrastTest::everyWindowListed() {
    // MainForm is left out here because its tabs are rows of their own; qstrcmp compares the names
    // as C strings, not as pointers.
    QStringList missing;
    for (const ProgramWindow& w : programWindows()) {
        const auto same = [&](const char* name) { return qstrcmp(name, w.formName) == 0; };
        if (qstrcmp(w.formName, "MainForm") != 0 &&
            std::none_of(std::begin(kOtherWindows), std::end(kOtherWindows), same))
            missing << QString::fromLatin1(w.formName);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
}

QWidget* ContrastTest::showWindow(const QString& window, int tab, bool played) {
    QWidget* w = nullptr;
    // The help window is reached through its own instance, since showHelp creates it on demand.
    if (window == QLatin1String("HelpWindow")) {
        HelpWindow::showHelp();
        w = HelpWindow::instance();
    } else {
        // A later match overrides an earlier one, so a window that is a direct child of MainForm
        // wins over a top-level one of the same name.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == window)
                w = top;
        for (QWidget* child : MainForm->findChildren<QWidget*>(window, Qt::FindDirectChildrenOnly))
            if (child->isWindow())
                w = child;
    }
    if (!w)
        return nullptr;
    // The tab is chosen before showing, so the exposed window already shows the row's page.
    if (tab >= 0)
        MainForm->pageControl()->setCurrentIndex(tab);
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        return nullptr;
    // Any other window with tabs starts each row on its first page.
    if (auto* tabs = w->findChild<QTabWidget*>(); tabs && tab < 0)
        tabs->setCurrentIndex(0);
    if (played) {
        QWidget* page = MainForm->pageControl()->widget(tab);
        for (auto* player : MainForm->findChildren<lessons::LessonPlayer*>()) {
            const QList<lessons::Step>& steps = player->lesson().steps;
            // Only players whose first step's button lies on the row's page are played; the others
            // stay as they are.
            if (steps.isEmpty() || !page->isAncestorOf(player->widget(steps.first().button)))
                continue;
            player->reset();
            // With no pause between steps, each play returns to a non-pausing state quickly; a
            // step still pausing after 5 seconds fails the row.
            lessons::LessonPlayer::setPauseMs(0);
            // Halfway, so that the marked cells and the coloured labels are on screen.
            for (int i = 0; i < (steps.size() + 1) / 2; ++i) {
                player->play(i);
                if (!QTest::qWaitFor([&] { return !player->pausing(); }, 5000))
                    return nullptr;
            }
        }
    }
    if (window == QLatin1String("MainForm") && tab == 4) {
        // The answer indicators and the result pane only show once a question is on screen.
        auto* answers = w->findChild<RadioGroup*>(QStringLiteral("AnswerGroup"));
        // Items are added only while the group is empty, so both checks that call showWindow for
        // this tab see one set of three answers, with the second selected.
        if (answers->count() == 0) {
            for (const char* text : {"Дизъюнктивная нормальная форма", "Конъюнктивная нормальная форма",
                                     "Совершенная дизъюнктивная нормальная форма"})
                answers->addItem(QString::fromUtf8(text));
            answers->setItemIndex(1);
            w->findChild<QTextEdit*>(QStringLiteral("RichEdit4"))
                ->setPlainText(QStringLiteral("Правильных ответов: 1 из 3"));
        }
    }
    if (window == QLatin1String("Trainer")) {
        // A wrong answer marks a cell; the chosen minimal form rings its loops on the map.
        auto* list = w->findChild<QListWidget*>(QStringLiteral("SolutionsList"));
        // The answer is typed and checked only once; a later row reuses the solutions already
        // listed.
        if (list->count() == 0) {
            QTest::keyClicks(w->findChild<QLineEdit*>(QStringLiteral("AnswerEdit")), QStringLiteral("X1"));
            w->findChild<QPushButton*>(QStringLiteral("CheckButton"))->click();
            w->findChild<QPushButton*>(QStringLiteral("SolutionsButton"))->click();
            auto* verdict = w->findChild<QLabel*>(QStringLiteral("VerdictLabel"));
            // Waits up to 10 seconds until the list has rows and the verdict no longer begins with
            // 'И'.
            if (!QTest::qWaitFor([&] { return list->count() > 0 && !verdict->text().startsWith(u'И'); },
                                 10000))
                return nullptr;
            list->setCurrentRow(0);
        }
    }
    if (window == QLatin1String("KarnaughALL")) {
        // The map appears only once an expression is worked out.
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("Edit9"));
        // Cleared first so that a second visit replaces the expression rather than appending to
        // it.
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("X1~.X2.X3+X1.X2~+X3.X4~"));
        w->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        // The grid's visibility is checked right after the click, with no wait, so the map must
        // appear within that click.
        if (!w->findChild<QWidget*>(QStringLiteral("StringGrid1"))->isVisibleTo(w))
            return nullptr;
    }
    return w;
}

void ContrastTest::windows() {
    QFETCH(QString, window);
    QFETCH(int, tab);
    QFETCH(bool, played);
    // When the guide's pages cannot be found beside the test no instance appears, and the row is
    // skipped rather than failed.
    if (window == QLatin1String("HelpWindow") && !HelpWindow::instance()) {
        HelpWindow::showHelp();
        if (!HelpWindow::instance())
            QSKIP("the help pages are not beside the test");
    }
    QWidget* w = showWindow(window, tab, played);
    QVERIFY2(w, qPrintable(window));

    // For a look: BROVINTA_GRAB_DIR=/tmp/shots ./contrast_test
    const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR");
    // Each page is grabbed under the dark palette and then the light one; the dark palette is put
    // back afterwards, so the contrast checks below still run under it.
    if (!dir.isEmpty()) {
        const QString name = window + (tab >= 0 ? QString::number(tab + 1) : QString()) +
                             (played ? QStringLiteral("-played") : QString());
        auto* tabs = w == MainForm ? nullptr : w->findChild<QTabWidget*>();
        for (int page = 0; page < (tabs ? tabs->count() : 1); ++page) {
            if (tabs)
                tabs->setCurrentIndex(page);
            const QString file = page ? QStringLiteral("%1-page%2").arg(name).arg(page + 1) : name;
            w->grab().save(QStringLiteral("%1/dark-%2.png").arg(dir, file));
            const QPalette dark = QApplication::palette();
            useDesktopPalette(desktopPalette(false));
            w->grab().save(QStringLiteral("%1/light-%2.png").arg(dir, file));
            useDesktopPalette(dark);
        }
        if (tabs)
            tabs->setCurrentIndex(0);
    }

    QStringList poor;
    int checked = 0;
    for (const QWidget* c : w->findChildren<QWidget*>()) {
        // Hidden and disabled controls are skipped, as are controls inside a separate window
        // nested in this one, which get a row of their own.
        if (!c->isVisibleTo(w) || !c->isEnabled() || c->window() != w)
            continue;
        for (const Sample& s : samples(c)) {
            ++checked;
            const double ratio = look::contrastRatio(s.text, s.background);
            if (ratio < 4.5)
                poor << QStringLiteral("%1: %2 on %3, %4")
                            .arg(describe(c), s.text.name(), s.background.name())
                            .arg(ratio, 0, 'f', 2);
        }
    }
    // Other windows are hidden so that the next row starts with them closed; the main window stays
    // on screen throughout.
    if (w != MainForm)
        w->hide();
    // A main-window tab must yield at least one sample, so a page where nothing is measured cannot
    // pass unnoticed.
    if (w == MainForm)
        QVERIFY(checked > 0);
    QVERIFY2(poor.isEmpty(), qPrintable(poor.join(u'\n')));
}

// Text on the scheme colours is black, as designed; the default scheme must stay readable.
void ContrastTest::schemeColoursAgainstBlack_data() {
    QTest::addColumn<QColor>("colour");
    QTest::newRow("default") << look::clHighlight();
    QTest::newRow("white panel") << look::clWindow();
    QTest::newRow("button face") << look::clBtnFace();
}

void ContrastTest::schemeColoursAgainstBlack() {
    QFETCH(QColor, colour);
    QVERIFY(look::contrastRatio(look::clBlack(), colour) >= 4.5);
}

void ContrastTest::fixedPanelsIgnoreTheDesktop_data() {
    // Same rows as the windows check.
    windows_data();
}

// A panel the design paints in a fixed colour looks the same under a dark and a light desktop
// palette, radio and check indicators, fields and lists on it included.
void ContrastTest::fixedPanelsIgnoreTheDesktop() {
    QFETCH(QString, window);
    QFETCH(int, tab);
    QFETCH(bool, played);
    if (window == QLatin1String("HelpWindow"))
        QSKIP("the guide follows the desktop palette; it has no fixed panel");
    QWidget* w = showWindow(window, tab, played);
    QVERIFY2(w, qPrintable(window));
    // The dark palette is captured before any switch; the scope guard restores it and hides the
    // window on every exit, including a failed QVERIFY.
    const QPalette dark = QApplication::palette();
    const QPalette light = desktopPalette(false);
    const auto restore = qScopeGuard([&] {
        useDesktopPalette(dark);
        if (w != MainForm)
            w->hide();
    });
    // Every page of a window's tabs; the main window's page is the row's own.
    auto* tabs = w == MainForm ? nullptr : w->findChild<QTabWidget*>();
    QList<QWidget*> panels;
    QStringList differ;
    for (int page = 0; page < (tabs ? tabs->count() : 1); ++page) {
        if (tabs)
            tabs->setCurrentIndex(page);
        QList<QWidget*> all = w->findChildren<QWidget*>(), shown;
        // The window itself is included so that a window marked fixed as a whole is compared too.
        all << w;
        for (QWidget* c : std::as_const(all))
            if (c->property(look::kFixedLightProperty).toBool() && c->isVisibleTo(w) && c->window() == w)
                shown << c;
        // Panels from every page are collected for the required-names check below.
        panels << shown;
        for (QWidget* panel : std::as_const(shown)) {
            // A clock may tick between two grabs: a pair counts only when the panel stood still.
            for (int attempt = 0; attempt < 3; ++attempt) {
                const QImage underDark = panel->grab().toImage();
                useDesktopPalette(light);
                const QImage underLight = panel->grab().toImage();
                useDesktopPalette(dark);
                if (panel->grab().toImage() != underDark)
                    continue;
                if (underLight != underDark) {
                    // Records class, object name and the 1-based tab page on which the panel
                    // differed.
                    differ << QStringLiteral("%1 %2 (page %3)")
                                  .arg(QString::fromLatin1(panel->metaObject()->className()),
                                       panel->objectName())
                                  .arg(page + 1);
                    const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR");
                    if (!dir.isEmpty()) {
                        underDark.save(QStringLiteral("%1/fixed-dark-%2.png").arg(dir, panel->objectName()));
                        underLight.save(
                            QStringLiteral("%1/fixed-light-%2.png").arg(dir, panel->objectName()));
                    }
                }
                // A steady pair ends the attempts, whether or not it matched.
                break;
            }
        }
    }
    if (tabs)
        tabs->setCurrentIndex(0);
    // Each main-window row must find at least one fixed panel; otherwise a lost property would
    // make the check pass vacuously.
    if (window == QLatin1String("MainForm"))
        QVERIFY(!panels.isEmpty());
    // The maps and what is typed beside them are among the panels compared.
    const QHash<QString, QStringList> required = {
        {QStringLiteral("Trainer"), {QStringLiteral("TrainerGrid"), QStringLiteral("AnswerEdit")}},
        {QStringLiteral("KarnaughALL"), {QStringLiteral("StringGrid1"), QStringLiteral("Label1")}},
    };
    // Windows absent from the table get an empty list, so only Trainer and KarnaughALL have named
    // panels that must be among those compared.
    for (const QString& name : required.value(window))
        QVERIFY2(std::any_of(panels.cbegin(), panels.cend(),
                             [&](const QWidget* p) { return p->objectName() == name; }),
                 qPrintable(name));
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(u'\n')));
}

// Creates the QApplication the tests need and runs the slots in order.
QTEST_MAIN(ContrastTest)
#include "tst_contrast.moc"
