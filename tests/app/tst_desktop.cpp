// The program as a desktop citizen: its help (own guide or Help.chm through the desktop), Qt's
// texts in Russian, the About box's credits and the pictures at a doubled scale.
#include "About.h"
#include "Application.h"
#include "BuildInfo.h"
#include "HelpWindow.h"
#include "MainForm.h"
#include "MenuIcons.h"
#include "MessageBox.h"
#include "ProgramWindows.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

namespace {

// Runs a body in another working directory and restores the old one.
class InFolder {
public:
    explicit InFolder(const QString& dir) : m_old(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~InFolder() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

// Puts fake xdg-mime and xdg-open first on PATH: xdg-mime answers `handler` for any type,
// xdg-open records its argument in `log`.
class FakeDesktop {
public:
    FakeDesktop(const QString& dir, const QString& handler, const QString& log) : m_oldPath(qgetenv("PATH")) {
        write(dir + "/xdg-mime",
              QStringLiteral("#!/bin/sh\n[ -n '%1' ] && echo '%1'\nexit 0\n").arg(handler));
        write(dir + "/xdg-open", QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(log));
        qputenv("PATH", dir.toLocal8Bit() + ':' + m_oldPath);
    }
    ~FakeDesktop() { qputenv("PATH", m_oldPath); }

private:
    static void write(const QString& path, const QString& text) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QByteArray m_oldPath;
};

QString contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

QString helpFolder() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/help");
}

QAction* action(const char* name) {
    return MainForm->findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void helpLinksResolve();
    void helpWindowNavigates();
    void helpTableListsEveryMenuItem();
    void f1OpensHelp_data();
    void f1OpensHelp();
    void f1TwiceKeepsOneHelpWindow();
    void qtTextsAreRussian();
    void aboutCredits();
    void picturesAtDoubleScale();

private:
    QStringList m_boxes;
};

void DesktopTest::initTestCase() {
    // A box a handler would show is recorded, never left open for nobody to answer.
    platform::setMessageInterceptor([this](const platform::MessageRequest& r) {
        m_boxes << r.text;
        return platform::MbOk;
    });
    QVERIFY2(installRussianQtTexts(), "Qt's Russian catalogue (qt6-translations-l10n) is missing");
    createWindows();
    MainForm->show();
}

void DesktopTest::cleanupTestCase() {
    destroyWindows();
    platform::setMessageInterceptor({});
}

void DesktopTest::cleanup() {
    if (HelpWindow::instance())
        HelpWindow::instance()->hide();
    const QStringList boxes = std::exchange(m_boxes, {});
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(u'\n')));
}

// Every href and src in every page names an existing page (and anchor), and every page can be
// reached from the contents.
void DesktopTest::helpLinksResolve() {
    const QDir dir(helpFolder());
    const QStringList pages = dir.entryList({QStringLiteral("*.html")}, QDir::Files);
    QVERIFY(pages.contains(QStringLiteral("index.html")));
    QVERIFY(pages.size() >= 5);

    QHash<QString, QString> text;
    for (const QString& page : pages) {
        QFile f(dir.filePath(page));
        QVERIFY(f.open(QIODevice::ReadOnly));
        text[page] = QString::fromUtf8(f.readAll());
    }
    const QRegularExpression linkRe(QStringLiteral(R"re((?:href|src)\s*=\s*"([^"]*)")re"));
    QHash<QString, QStringList> linksFrom;
    for (const QString& page : pages) {
        for (const auto& m : linkRe.globalMatch(text[page])) {
            const QString link = m.captured(1);
            QVERIFY2(!link.isEmpty(), qPrintable(page + ": empty link"));
            if (link.startsWith(QLatin1String("http")))
                continue;
            const QString file = link.section(u'#', 0, 0).isEmpty() ? page : link.section(u'#', 0, 0);
            const QString anchor = link.section(u'#', 1);
            QVERIFY2(text.contains(file), qPrintable(page + ": no page " + file));
            if (!anchor.isEmpty())
                QVERIFY2(text[file].contains(QStringLiteral("name=\"%1\"").arg(anchor)) ||
                             text[file].contains(QStringLiteral("id=\"%1\"").arg(anchor)),
                         qPrintable(page + ": no anchor " + link));
            linksFrom[page] << file;
        }
    }
    QSet<QString> reached{QStringLiteral("index.html")};
    QStringList queue{QStringLiteral("index.html")};
    while (!queue.isEmpty())
        for (const QString& next : linksFrom.value(queue.takeFirst()))
            if (!reached.contains(next)) {
                reached.insert(next);
                queue << next;
            }
    for (const QString& page : pages)
        QVERIFY2(reached.contains(page), qPrintable(page + " cannot be reached from the contents"));
}

// The guide's table of menu commands names every item of every menu of the main window, so that
// an item added without its line in the guide is caught.
void DesktopTest::helpTableListsEveryMenuItem() {
    QFile page(QDir(helpFolder()).filePath(QStringLiteral("window.html")));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    const qsizetype start = html.indexOf(QStringLiteral("<table"));
    const QString table = html.mid(start, html.indexOf(QStringLiteral("</table>"), start) - start);
    QStringList missing;
    int items = 0;
    // The menus of the main window's own bar; the other windows have menus of their own.
    QList<QMenu*> menus;
    for (QAction* a : MainForm->menuBar()->actions())
        if (a->menu())
            menus << a->menu();
    while (!menus.isEmpty()) {
        QMenu* menu = menus.takeFirst();
        // The menu itself, as the table's first column or a "submenu →" prefix names it.
        if (!table.contains(menu->title()))
            missing << menu->title();
        for (QAction* a : menu->actions()) {
            if (a->menu()) {
                menus << a->menu();
                continue;
            }
            if (a->isSeparator())
                continue;
            ++items;
            QString caption = a->text();
            caption.remove(u'&');
            if (!table.contains(caption))
                missing << menu->title() + QStringLiteral(" → ") + caption;
        }
    }
    QVERIFY(items > 20);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
}

void DesktopTest::helpWindowNavigates() {
    HelpWindow::showHelp();
    HelpWindow* help = HelpWindow::instance();
    QVERIFY(help && help->isVisible());
    QTextBrowser* browser = help->browser();
    QCOMPARE(browser->source(), QUrl::fromLocalFile(HelpWindow::indexPath()));
    QCOMPARE(browser->documentTitle(), QStringLiteral("Содержание"));

    auto* back = help->findChild<QToolButton*>(QStringLiteral("HelpBack"));
    auto* forward = help->findChild<QToolButton*>(QStringLiteral("HelpForward"));
    auto* contents = help->findChild<QToolButton*>(QStringLiteral("HelpContents"));
    QVERIFY(back && forward && contents);

    // A link inside the guide, as a click on it delivers it.
    emit browser->anchorClicked(QUrl(QStringLiteral("formulas.html#precedence")));
    QCOMPARE(browser->source().fileName(), QStringLiteral("formulas.html"));
    QVERIFY(browser->toPlainText().contains(QStringLiteral("стрелка Пирса")));
    QVERIFY(back->isEnabled());
    back->click();
    QCOMPARE(browser->source().fileName(), QStringLiteral("index.html"));
    QVERIFY(forward->isEnabled());
    forward->click();
    QCOMPARE(browser->source().fileName(), QStringLiteral("formulas.html"));
    contents->click();
    QCOMPARE(browser->source().fileName(), QStringLiteral("index.html"));

    // For a look at the guide: BROVINTA_GRAB_DIR=/tmp/shots ./desktop_test
    const QString shots = qEnvironmentVariable("BROVINTA_GRAB_DIR");
    if (!shots.isEmpty())
        for (const QString& page : QDir(helpFolder()).entryList({QStringLiteral("*.html")})) {
            browser->setSource(QUrl::fromLocalFile(helpFolder() + u'/' + page));
            help->grab().save(QStringLiteral("%1/Help-%2.png").arg(shots, page.section(u'.', 0, 0)));
        }
}

void DesktopTest::f1OpensHelp_data() {
    QTest::addColumn<bool>("chm");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<bool>("desktopOpens");
    QTest::newRow("no Help.chm") << false << QStringLiteral("xchm.desktop") << false;
    QTest::newRow("Help.chm, no handler") << true << QString() << false;
    QTest::newRow("Help.chm and a handler") << true << QStringLiteral("xchm.desktop") << true;
}

void DesktopTest::f1OpensHelp() {
    QFETCH(bool, chm);
    QFETCH(QString, handler);
    QFETCH(bool, desktopOpens);
    QTemporaryDir work, bin;
    QVERIFY(work.isValid() && bin.isValid());
    const QString log = work.filePath(QStringLiteral("opened.txt"));
    FakeDesktop desktop(bin.path(), handler, log);
    if (chm) {
        QFile f(work.filePath(QStringLiteral("Help.chm")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    InFolder here(work.path());

    action("N13")->trigger();
    if (desktopOpens) {
        QTRY_COMPARE(contents(log).trimmed(), work.filePath(QStringLiteral("Help.chm")));
        QVERIFY(!HelpWindow::instance() || !HelpWindow::instance()->isVisible());
    } else {
        QVERIFY(HelpWindow::instance() && HelpWindow::instance()->isVisible());
        // An opener started by the program would be detached; one started after it by the test
        // has written its line by the time an earlier one would have.
        QVERIFY(QProcess::startDetached(bin.filePath(QStringLiteral("xdg-open")), {"sentinel"}));
        QTRY_VERIFY(contents(log).contains(QStringLiteral("sentinel")));
        QCOMPARE(contents(log).trimmed(), QStringLiteral("sentinel"));
    }
}

// F1 again shows the one guide already open, at its contents; it never opens a second window.
void DesktopTest::f1TwiceKeepsOneHelpWindow() {
    QTemporaryDir work;
    InFolder here(work.path());
    action("N13")->trigger();
    QPointer<HelpWindow> first = HelpWindow::instance();
    QVERIFY(first && first->isVisible());
    emit first->browser()->anchorClicked(QUrl(QStringLiteral("formulas.html")));
    action("N13")->trigger();
    QCOMPARE(HelpWindow::instance(), first.data());
    QCOMPARE(first->browser()->source().fileName(), QStringLiteral("index.html"));
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        shown += qobject_cast<HelpWindow*>(w) != nullptr;
    QCOMPARE(shown, 1);
}

// The edit boxes' context menu and the standard buttons speak Russian once the catalogue is in.
void DesktopTest::qtTextsAreRussian() {
    QLineEdit edit;
    edit.setText(QStringLiteral("текст"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text().remove(u'&');
    const QString all = texts.join(u'|');
    for (const char* word : {"Отменить", "Копировать", "Вставить", "Выделить всё"})
        QVERIFY2(all.contains(QString::fromUtf8(word)), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("Undo")) && !all.contains(QStringLiteral("Paste")),
             qPrintable(all));
}

void DesktopTest::aboutCredits() {
    About->show();
    QStringList lines;
    for (const QLabel* l : About->findChildren<QLabel*>())
        lines << l->text();
    const QString all = lines.join(u'\n');
    for (const char* caption : {"Разработка:", "Вуз:", "Факультет:", "Группа:"})
        QVERIFY2(lines.contains(QString::fromUtf8(caption)), qPrintable(all));
    QVERIFY2(lines.contains(QString::fromUtf16(BROVINTA_CREDIT_UNIVERSITY)), qPrintable(all));
    auto* version = About->findChild<QLabel*>(QStringLiteral("VersionLabel"));
    QVERIFY(version);
    QCOMPARE(version->text(), QStringLiteral("Brovinta, версия ") + QString::fromUtf16(BROVINTA_VERSION));
    auto* picture = About->findChild<QLabel*>(QStringLiteral("Image1"));
    QVERIFY(picture);
    QCOMPARE(picture->geometry(), QRect(321, 114, 75, 75));
    QVERIFY(!picture->pixmap().isNull());
    About->hide();
}

// At a scale factor of 2 the menu pictures and the program icon come from pictures drawn at
// that size, not from 16-pixel ones blown up.
void DesktopTest::picturesAtDoubleScale() {
    for (int i = 0; i <= int(MenuIcon::About); ++i) {
        const QPixmap pm = menuIcon(MenuIcon(i)).pixmap(QSize(16, 16), 2.0);
        QCOMPARE(pm.size(), QSize(32, 32));
    }
    const QIcon icon = programIcon();
    for (const int size : {16, 32, 48, 128, 256})
        QCOMPARE(icon.pixmap(QSize(size, size)).size(), QSize(size, size));
    QCOMPARE(programEmblem(75, 2.0).size(), QSize(150, 150));
    QCOMPARE(programEmblem(75, 2.0).deviceIndependentSize(), QSizeF(75, 75));
}

QTEST_MAIN(DesktopTest)
#include "tst_desktop.moc"
