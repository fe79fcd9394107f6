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
#include "Look.h"
#include "MainForm.h"
#include "PassChange.h"
#include "ProgramWindows.h"
#include "StudentInfo.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

namespace {

QPalette darkPalette() {
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xee, 0xee, 0xee);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, QColor(0x3c, 0x3c, 0x3c));
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, window);
        p.setColor(group, QPalette::ToolTipText, text);
    }
    return p;
}

// The colour a widget's text is drawn on: its own background when it paints one, else that of
// the nearest ancestor that does.
QColor surface(const QWidget* w) {
    for (const QWidget* x = w; x; x = x->parentWidget()) {
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(x->parentWidget());
            area && area->viewport() == x)
            return x->palette().color(x->backgroundRole());
        if (x->autoFillBackground() || x->isWindow())
            return x->palette().color(x->backgroundRole());
    }
    return {};
}

struct Sample {
    QColor text, background;
};

// The text and background colours of one control, or none when it shows no text of its own.
QList<Sample> samples(const QWidget* w) {
    const QPalette& pal = w->palette();
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty())
            return {};
        return {{pal.color(label->foregroundRole()), surface(label)}};
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w) ||
        qobject_cast<const QCommandLinkButton*>(w))
        return {{pal.color(qobject_cast<const QCommandLinkButton*>(w) ? QPalette::ButtonText
                                                                      : QPalette::WindowText),
                 surface(w)}};
    if (auto* box = qobject_cast<const QGroupBox*>(w))
        return box->title().isEmpty() ? QList<Sample>{}
                                      : QList<Sample>{{pal.color(QPalette::WindowText), surface(w)}};
    if (qobject_cast<const QPushButton*>(w))
        return {{pal.color(QPalette::ButtonText), pal.color(QPalette::Button)}};
    if (qobject_cast<const QLineEdit*>(w))
        return {{pal.color(QPalette::Text), pal.color(QPalette::Base)}};
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(w)) {
        const QPalette& vp = area->viewport()->palette();
        QList<Sample> out{{pal.color(QPalette::Text), vp.color(area->viewport()->backgroundRole())}};
        if (auto* view = qobject_cast<const QAbstractItemView*>(w); view && view->model()) {
            const QAbstractItemModel* m = view->model();
            for (int r = 0; r < qMin(m->rowCount(), 20); ++r)
                for (int c = 0; c < qMin(m->columnCount(), 20); ++c) {
                    const QModelIndex i = m->index(r, c);
                    if (i.data().toString().isEmpty())
                        continue;
                    const QVariant fg = i.data(Qt::ForegroundRole), bg = i.data(Qt::BackgroundRole);
                    out << Sample{fg.isValid() ? fg.value<QBrush>().color() : pal.color(QPalette::Text),
                                  bg.isValid() ? bg.value<QBrush>().color() : vp.color(QPalette::Base)};
                }
        }
        return out;
    }
    return {};
}

QString describe(const QWidget* w) {
    QString text;
    if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text().left(30);
    return QStringLiteral("%1 %2 '%3'")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

} // namespace

class ContrastTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void windows_data();
    void windows();
    void schemeColoursAgainstBlack_data();
    void schemeColoursAgainstBlack();
    void fixedPanelsIgnoreTheDesktop_data();
    void fixedPanelsIgnoreTheDesktop();

private:
    static QWidget* showWindow(const QString& window, int tab);
};

void ContrastTest::initTestCase() {
    look::registerFonts();
    QApplication::setPalette(darkPalette());
    createWindows();
    MainForm->show();
}

void ContrastTest::cleanupTestCase() {
    destroyWindows();
}

void ContrastTest::windows_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("tab");
    for (int tab = 0; tab < 6; ++tab)
        QTest::addRow("MainForm tab %d", tab + 1) << QStringLiteral("MainForm") << tab;
    for (const char* form : {"About", "AddQuestion", "History", "FindingPrimeImplicants", "StudentInfo",
                             "KarnaughALL", "KarnaughALL2", "Authentication", "PassChange", "Additionally",
                             "QuestionBanks", "GenerateTest", "ClassResults", "HelpWindow"})
        QTest::newRow(form) << QString::fromLatin1(form) << -1;
}

QWidget* ContrastTest::showWindow(const QString& window, int tab) {
    QWidget* w = nullptr;
    if (window == QLatin1String("HelpWindow")) {
        HelpWindow::showHelp();
        w = HelpWindow::instance();
    } else {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == window)
                w = top;
        for (QWidget* child : MainForm->findChildren<QWidget*>(window, Qt::FindDirectChildrenOnly))
            if (child->isWindow())
                w = child;
    }
    if (!w)
        return nullptr;
    if (tab >= 0)
        MainForm->pageControl()->setCurrentIndex(tab);
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        return nullptr;
    if (auto* tabs = w->findChild<QTabWidget*>(); tabs && tab < 0)
        tabs->setCurrentIndex(0);
    return w;
}

void ContrastTest::windows() {
    QFETCH(QString, window);
    QFETCH(int, tab);
    if (window == QLatin1String("HelpWindow") && !HelpWindow::instance()) {
        HelpWindow::showHelp();
        if (!HelpWindow::instance())
            QSKIP("the help pages are not beside the test");
    }
    QWidget* w = showWindow(window, tab);
    QVERIFY2(w, qPrintable(window));

    // For a look: BROVINTA_GRAB_DIR=/tmp/shots ./contrast_test
    const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR");
    if (!dir.isEmpty())
        w->grab().save(QStringLiteral("%1/dark-%2%3.png")
                           .arg(dir, window, tab >= 0 ? QString::number(tab + 1) : QString()));

    QStringList poor;
    int checked = 0;
    for (const QWidget* c : w->findChildren<QWidget*>()) {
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
    if (w != MainForm)
        w->hide();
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
    windows_data();
}

// A panel the design paints in a fixed colour looks the same under a dark and a light desktop
// palette, radio and check indicators, fields and lists on it included.
void ContrastTest::fixedPanelsIgnoreTheDesktop() {
    QFETCH(QString, window);
    QFETCH(int, tab);
    if (window == QLatin1String("HelpWindow"))
        QSKIP("the guide follows the desktop palette; it has no fixed panel");
    QWidget* w = showWindow(window, tab);
    QVERIFY2(w, qPrintable(window));
    const QPalette dark = QApplication::palette();
    const QPalette light = QApplication::style()->standardPalette();
    const auto restore = qScopeGuard([&] {
        QApplication::setPalette(dark);
        if (w != MainForm)
            w->hide();
    });
    QList<QWidget*> panels, all = w->findChildren<QWidget*>();
    all << w;
    for (QWidget* c : std::as_const(all))
        if (c->property(look::kFixedLightProperty).toBool() && c->isVisibleTo(w) && c->window() == w)
            panels << c;
    QStringList differ;
    for (QWidget* panel : std::as_const(panels)) {
        // A clock may tick between two grabs: a pair counts only when the panel stood still.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QImage underDark = panel->grab().toImage();
            QApplication::setPalette(light);
            const QImage underLight = panel->grab().toImage();
            QApplication::setPalette(dark);
            if (panel->grab().toImage() != underDark)
                continue;
            if (underLight != underDark) {
                differ << QStringLiteral("%1 %2").arg(QString::fromLatin1(panel->metaObject()->className()),
                                                      panel->objectName());
                const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR");
                if (!dir.isEmpty()) {
                    underDark.save(QStringLiteral("%1/fixed-dark-%2.png").arg(dir, panel->objectName()));
                    underLight.save(QStringLiteral("%1/fixed-light-%2.png").arg(dir, panel->objectName()));
                }
            }
            break;
        }
    }
    if (window == QLatin1String("MainForm"))
        QVERIFY(!panels.isEmpty());
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(u'\n')));
}

QTEST_MAIN(ContrastTest)
#include "tst_contrast.moc"
