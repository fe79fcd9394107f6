/*
 * Builds the main window: a menu bar from a declarative table, a frame of thin strips around six
 * tabs, and a three-panel status bar. The first four tabs go to LessonTabs. The testing and
 * student tabs share the program's single TestingSession. Menu items open other global forms
 * through their pointers. Panel 0 shows the date on activation, panel 1 the time each second, and
 * panel 2 the current tab's name, set through an event filter on the first five pages. The
 * application's focus changes are tracked, so FormActivate runs only when this window returns
 * after another program window or on first activation.
 */
#include "MainForm.h"

#include "About.h"
#include "AddQuestion.h"
#include "Additionally.h"
#include "AssignmentWindow.h"
#include "Authentication.h"
#include "ClassResults.h"
#include "ColorSchemes.h"
#include "ConnectHandler.h"
#include "FileAssociation.h"
#include "FindingPrimeImplicants.h"
#include "HelpWindow.h"
#include "History.h"
#include "KarnaughALL.h"
#include "LessonTabs.h"
#include "LocaleText.h"
#include "Look.h"
#include "MenuIcons.h"
#include "StudentInfo.h"
#include "StudentTab.h"
#include "SystemServices.h"
#include "TestingSession.h"
#include "TestingTab.h"
#include "TestingWiring.h"
#include "Trainer.h"

#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QCommandLinkButton>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

// Global instance pointer, null until assigned.
TMainForm* MainForm = nullptr;

namespace {

// Object name and caption of each tab, in tab order. A tab's position here is its index in the tab
// widget and in eventFilter's handler table.
struct TabInfo {
    const char* name;
    const char16_t* caption;
};
constexpr TabInfo kTabs[] = {
    {"TabSheet1", u"Метод Карт Карно"},
    {"TabSheet2", u"Метод Квайна"},
    {"TabSheet3", u"Метод Квайна Мак-Класски"},
    {"TabSheet4", u"Построение Базиса Буля"},
    {"TabSheet5", u"Тестирование"},
    {"TabSheet6", u"Инфо о студенте"},
};

// A 5-pixel border strip: vertical strips fix their width, and horizontal ones their height.
QWidget* strip(QWidget* parent, const char* name, bool vertical) {
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    if (vertical)
        w->setFixedWidth(5);
    else
        w->setFixedHeight(5);
    return w;
}

} // namespace

// The menu is built before the frame, and the size is set after both exist. setMainForm registers
// this window for others that need a parent, such as the help window.
TMainForm::TMainForm(QWidget* parent)
    : TForm(QStringLiteral("MainForm"), QStringLiteral("Brovinta"), parent) {
    setFont(look::tahoma(11));
    buildMenu();
    buildFrame();
    setClientSize(761, 434);
    setBorder(Border::SizeableNoMaximize);
    setPosition(Position::DesktopCenter);
    setFormColor(look::clHighlight());
    TForm::setMainForm(this);

    // The first timeout comes one second after start, so the time panel stays empty until then.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    platform::connectHandler(m_timer, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    m_timer->start();

    // Maps the newly focused QWindow back to its top-level widget. A null window is forwarded and
    // ignored there, and a window without a matching widget is dropped.
    platform::connectHandler(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (!window) {
            programWindowActivated(nullptr);
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window) {
                programWindowActivated(w);
                return;
            }
    });
}

void TMainForm::buildFrame() {
    auto* outer = new QVBoxLayout(client());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(strip(client(), "Panel_top", false));
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    QWidget* left = strip(client(), "Panel14", true);
    QWidget* right = strip(client(), "Panel13", true);
    // Only the side strips fill their own background, so the frame colour shows through them.
    for (QWidget* s : {left, right})
        s->setAutoFillBackground(true);
    m_pageControl = new QTabWidget(client());
    m_pageControl->setObjectName(QStringLiteral("PageControl1"));
    m_pageControl->setAccessibleName(QStringLiteral("Разделы программы"));
    m_pageControl->setAutoFillBackground(true);
    middle->addWidget(left);
    // Stretch 1 gives all spare width to the tabs, leaving the strips at 5 pixels.
    middle->addWidget(m_pageControl, 1);
    middle->addWidget(right);
    outer->addLayout(middle, 1);
    outer->addWidget(strip(client(), "Panel_bottom", false));

    m_statusBar = new QStatusBar(client());
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setFixedHeight(19);
    m_statusBar->setSizeGripEnabled(true);
    look::setBackground(m_statusBar, look::clBtnFace());
    // Panels 0 and 1 are fixed at 100 pixels without stretch, and panel 2 stretches over the rest.
    // setStatus indexes these three labels.
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(m_statusBar);
        m_panels[i]->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i));
        m_panels[i]->setFrameShape(QFrame::NoFrame);
        if (i < 2)
            m_panels[i]->setFixedWidth(100);
        m_statusBar->addWidget(m_panels[i], i < 2 ? 0 : 1);
    }
    outer->addWidget(m_statusBar);

    // Pages are created without a parent; addTab reparents each one to the tab widget.
    QWidget* pages[6] = {};
    for (int i = 0; i < 6; ++i) {
        pages[i] = new QWidget;
        pages[i]->setObjectName(QString::fromLatin1(kTabs[i].name));
        look::setBackground(pages[i], look::clWindow());
        m_pageControl->addTab(pages[i], QString::fromUtf16(kTabs[i].caption));
        // Only the first five pages get the filter, matching the five handlers in eventFilter. The
        // student tab has no status text.
        if (i < 5)
            pages[i]->installEventFilter(this);
    }
    // The first four pages are handed to LessonTabs in tab order.
    m_lessons = new LessonTabs(pages[0], pages[1], pages[2], pages[3], this);

    auto* minimise = new QCommandLinkButton(QStringLiteral("Минимизировать выражение"), pages[0]);
    minimise->setObjectName(QStringLiteral("Button1"));
    minimise->setGeometry(452, 330, 283, 44);
    minimise->setFont(look::tahoma(11));
    platform::connectHandler(minimise, &QPushButton::clicked, this, &TMainForm::Button1Click);

    // The one program-wide session serves the testing tab, the student tab and the caption, so
    // they see the same test and run.
    quiz::TestingSession& session = quiz::TestingSession::program();
    m_testingTab = new TestingTab(pages[4], session);
    studenttab::build(pages[5], session);
    // The tab's links open the program's windows, which are made after this one.
    testingwiring::connectTab(m_testingTab, this);
    // The caption carries the title of the test last loaded.
    connect(&session, &quiz::TestingSession::testLoaded, this, &QWidget::setWindowTitle);
}

// The icon comes in as an int and is cast back to MenuIcon. An application-wide shortcut works
// while any program window has focus. A null handler leaves the connection to the caller.
QAction* TMainForm::addItem(QMenu* menu, const char* name, const QString& caption,
                            const QKeySequence& shortcut, int icon, void (TMainForm::*handler)()) {
    QAction* a = menu->addAction(menuIcon(static_cast<MenuIcon>(icon)), caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(shortcut);
    a->setShortcutContext(Qt::ApplicationShortcut);
    if (handler)
        platform::connectHandler(a, &QAction::triggered, this, handler);
    return a;
}

void TMainForm::buildMenu() {
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(bar);

    // The menu bar top to bottom: a menu takes the items after it, a submenu those up to its end.
    enum class Kind { Menu, Submenu, EndSubmenu, Item, Separator };
    // Member defaults let menus, separators and submenu ends list only kind and name: no shortcut,
    // the Account icon and no handler.
    struct Entry {
        Kind kind;
        const char* name;
        const char16_t* caption = nullptr;
        QKeyCombination shortcut = {};
        MenuIcon icon = MenuIcon::Account;
        void (TMainForm::*handler)() = nullptr;
    };
    using K = Kind;
    using M = MenuIcon;
    using T = TMainForm;
    // clang-format off
    const Entry entries[] = {
        {K::Menu, "MenuFile", u"Файл"},
        {K::Item, "N14", u"Новое окно", Qt::CTRL | Qt::Key_N, M::NewWindow, &T::N14Click},
        {K::Separator, nullptr},
        {K::Item, "ImportQuestionsItem", u"Импорт вопросов…", {}, M::Associate, &T::ImportQuestionsItemClick},
        {K::Item, "ExportTestItem", u"Экспорт теста…", {}, M::Associate, &T::ExportTestItemClick},
        {K::Item, "GenerateTestItem", u"Сгенерировать тест…", {}, M::Karnaugh, &T::GenerateTestItemClick},
        {K::Item, "ManageTestsItem", u"Тесты…", {}, M::Associate, &T::ManageTestsItemClick},
        {K::Item, "CreateAssignmentItem", u"Создать задание…", {}, M::Karnaugh,
         &T::CreateAssignmentItemClick},
        {K::Separator, "N17"},
        {K::Item, "N3", u"Выход", {}, M::Exit, &T::N3Click},

        {K::Menu, "MenuAccount", u"Учетная запись"},
        {K::Item, "N44", u"Указать свои данные", Qt::CTRL | Qt::Key_R, M::Account, &T::N44Click},
        {K::Separator, "ClassSeparator"},
        {K::Item, "N49", u"Результаты класса", {}, M::Account, &T::N49Click},
        {K::Item, "N48", u"Папка результатов класса…", {}, M::Account, &T::N48Click},

        {K::Menu, "MenuAlgorithms", u"Алгоритмы"},
        {K::Item, "N45", u"Метод карт Карно", Qt::CTRL | Qt::Key_K, M::Karnaugh, &T::N45Click},
        {K::Item, "N46", u"Метод Квайна-Мак-Класски", Qt::CTRL | Qt::Key_M, M::QuineMcCluskey, &T::N46Click},
        {K::Submenu, "N9", u"Дополнительно", {}, M::Formula},
        {K::Item, "N10", u"Построить таблицу истинности", Qt::CTRL | Qt::Key_T, M::Formula, &T::N10Click},
        {K::Item, "N11", u"Сравнить выражения", Qt::CTRL | Qt::Key_L, M::Formula, &T::N11Click},
        {K::Item, "N12", u"Построить СДНФ (СКНФ)", Qt::CTRL | Qt::Key_S, M::Formula, &T::N12Click},
        {K::EndSubmenu, nullptr},
        {K::Submenu, "N5", u"Выполнить заново", {}, M::Rerun},
        {K::Item, "N6", u"метод Карт Карно", Qt::Key_F5, M::Rerun, &T::N6Click},
        {K::Item, "N7", u"метод Квайна", Qt::Key_F6, M::Rerun, &T::N7Click},
        {K::Item, "N21", u"метод Квайна-Мак-Класски", Qt::Key_F7, M::Rerun, &T::N21Click},
        {K::Item, "N27", u"Базис Буля", Qt::Key_F8, M::Rerun, &T::N27Click},
        {K::EndSubmenu, nullptr},
        {K::Separator, "TrainerSeparator"},
        {K::Item, "N47", u"Тренажёр минимизации", {}, M::Karnaugh, &T::N47Click},

        {K::Menu, "MenuSettings", u"Настройки"},
        {K::Item, "N18", u"Ассоциировать файлы", {}, M::Associate, &T::N18Click},
        {K::Item, "N41", u"Поверх всех окон", {}, M::OnTop, &T::N41Click},
        {K::Item, "N42", u"Поверх всех окон", {}, M::OnTop, &T::N42Click},
        {K::Submenu, "N15", u"Вид", {}, M::Scheme}, // the colour schemes, below
        {K::EndSubmenu, nullptr},

        {K::Menu, "MenuHelp", u"Справка"},
        {K::Item, "N13", u"Вызов справки", Qt::Key_F1, M::Help, &T::N13Click},
        {K::Item, "N4", u"О программе", {}, M::About, &T::N4Click},
    };
    // clang-format on
    QMenu* menu = nullptr;
    // Non-null between Submenu and EndSubmenu, where items and separators go into the submenu;
    // otherwise they go into the last top-level menu.
    QMenu* submenu = nullptr;
    for (const Entry& e : entries) {
        const QString name = QString::fromLatin1(e.name);
        QMenu* into = submenu ? submenu : menu;
        switch (e.kind) {
        case Kind::Menu:
            menu = bar->addMenu(QString::fromUtf16(e.caption));
            menu->setObjectName(name);
            break;
        case Kind::Submenu:
            // The menu and its action both carry the name, so findChild reaches either by name, as
            // the view submenu lookup below does.
            submenu = menu->addMenu(menuIcon(e.icon), QString::fromUtf16(e.caption));
            submenu->setObjectName(name);
            submenu->menuAction()->setObjectName(name);
            break;
        case Kind::EndSubmenu:
            submenu = nullptr;
            break;
        case Kind::Item:
            // An empty combination gives an empty sequence, so the item gets no shortcut;
            // Qt::Key_F5, for example, combines to a nonzero value and becomes F5.
            addItem(into, e.name, QString::fromUtf16(e.caption),
                    e.shortcut.toCombined() ? QKeySequence(e.shortcut) : QKeySequence(),
                    static_cast<int>(e.icon), e.handler);
            break;
        case Kind::Separator:
            // Separators listed with a null name get an empty object name.
            into->addSeparator()->setObjectName(name);
            break;
        }
    }

    // The second "on top" item stands for the checked state and shows only while it holds.
    auto* onTopOff = bar->findChild<QAction*>(QStringLiteral("N42"));
    // N42 starts hidden, with N41 visible, because the window starts without the on-top flag.
    onTopOff->setCheckable(true);
    onTopOff->setChecked(true);
    onTopOff->setVisible(false);
    // The table leaves the view submenu empty; it is filled here, one item per scheme, in table
    // order.
    auto* view = bar->findChild<QMenu*>(QStringLiteral("N15"));
    for (const ColorScheme& scheme : colorSchemes()) {
        QAction* a = addItem(view, scheme.itemName, QString::fromUtf16(scheme.caption), {},
                             static_cast<int>(MenuIcon::Scheme), nullptr);
        // The colour is captured by value. Each item only emits colorSchemeChosen, leaving the
        // recolouring to whoever listens.
        const QColor color = scheme.color();
        platform::connectHandler(a, &QAction::triggered, this,
                                 [this, color] { emit colorSchemeChosen(color); });
    }
}

// The seed is the low 32 bits of the millisecond clock. findTestFiles needs the testing tab, which
// the constructor has already built.
void TMainForm::FormCreate() {
    // The test run shuffles questions with this generator.
    platform::programRandom().seed(quint32(QDateTime::currentMSecsSinceEpoch()));
    findTestFiles();
}

void TMainForm::FormActivate() {
    // Each named pane found among the descendants is cleared, and missing ones are skipped.
    for (const char* name : {"RichEdit1", "RichEdit2", "RichEdit3", "RichEdit4"})
        if (auto* pane = findChild<QTextEdit*>(QString::fromLatin1(name)))
            pane->clear();
    setStatus(0, QStringLiteral("Дата: ") + platform::shortDateText(QDate::currentDate()));
}

// The folder lives in the shared session, not in this window.
void TMainForm::setTestFolder(const QString& folder) {
    quiz::TestingSession::program().setTestFolder(folder);
}

QString TMainForm::testFolder() const {
    return quiz::TestingSession::program().testFolder();
}

void TMainForm::findTestFiles() {
    m_testingTab->findTestFiles();
}

const quiz::TestRun& TMainForm::testRun() const {
    return quiz::TestingSession::program().run();
}

// Called once a second by the timer to refresh panel 1.
void TMainForm::Timer1Timer() {
    setStatus(1, QStringLiteral("Время: ") + platform::longTimeText(QTime::currentTime()));
}

// Each of the five tab handlers rewrites panel 2 with its tab's name.
void TMainForm::TabSheet1Show() {
    setStatus(2, QStringLiteral("Метод карт Карно"));
}
void TMainForm::TabSheet2Show() {
    setStatus(2, QStringLiteral("Метод Квайна"));
}
void TMainForm::TabSheet3Show() {
    setStatus(2, QStringLiteral("Метод Квайна Мак-Класки"));
}
void TMainForm::TabSheet4Show() {
    setStatus(2, QStringLiteral("Построение Базиса Буля"));
}
void TMainForm::TabSheet5Show() {
    setStatus(2, QStringLiteral("Тестирование"));
}

// The panel must be 0, 1 or 2, matching the three labels built in buildFrame.
QString TMainForm::statusPanelText(int panel) const {
    return m_panels[panel]->text();
}

void TMainForm::setStatus(int panel, const QString& text) {
    m_panels[panel]->setText(text);
}

// Going from the main window to another program window and back runs FormActivate, because the
// other window was the last one recorded. A message box in between leaves the record on this
// window, so returning does not run it again.
void TMainForm::programWindowActivated(QWidget* window) {
    // Only the program's own windows count: message boxes, menus and other applications leave
    // the record of which window was last active untouched.
    if (!window || !qobject_cast<TForm*>(window))
        return;
    const QWidget* previous = m_lastProgramWindow;
    m_lastProgramWindow = window;
    if (window == this && previous != this)
        FormActivate();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Spontaneous Show events come from the window system, such as restoring a minimised window.
    // Only the program's own showing of a page on tab change updates the status.
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        using Handler = void (TMainForm::*)();
        static constexpr Handler handlers[] = {&TMainForm::TabSheet1Show, &TMainForm::TabSheet2Show,
                                               &TMainForm::TabSheet3Show, &TMainForm::TabSheet4Show,
                                               &TMainForm::TabSheet5Show};
        // The tab index picks the handler, in the same order as kTabs. The student tab is never
        // filtered, so it never reaches this table.
        const int index = m_pageControl->indexOf(static_cast<QWidget*>(watched));
        if (index >= 0 && index < 5)
            (this->*handlers[index])();
    }
    return TForm::eventFilter(watched, event);
}

// Because closing windows does not end the program, the main window closes every other window and
// quits.
void TMainForm::closeEvent(QCloseEvent* event) {
    TForm::closeEvent(event);
    QApplication::closeAllWindows();
    QApplication::quit();
}

// Starts another copy of the program rather than opening a window in this one.
void TMainForm::N14Click() {
    platform::startNewInstance();
}
void TMainForm::N3Click() {
    close();
}
void TMainForm::N44Click() {
    StudentInfo->showOrRaise();
}
void TMainForm::N45Click() {
    KarnaughALL->showOrRaise();
}
void TMainForm::N46Click() {
    FindingPrimeImplicants->showOrRaise();
}
void TMainForm::N47Click() {
    Trainer->showOrRaise();
}
// The folder dialog is not opened directly but handed to Authentication->showFor.
void TMainForm::N48Click() {
    Authentication->showFor([this] { classui::askForResultsFolder(this); });
}
void TMainForm::N49Click() {
    Authentication->showFor([] { ClassResults->showOrRaise(); });
}
// The tab indexes 0, 1 and 2 follow the submenu order: truth table, comparison and normal forms.
void TMainForm::N10Click() {
    Additionally->showWithTab(0);
}
void TMainForm::N11Click() {
    Additionally->showWithTab(1);
}
void TMainForm::N12Click() {
    Additionally->showWithTab(2);
}
void TMainForm::N6Click() {
    m_lessons->rerunKarnaugh();
}
void TMainForm::N7Click() {
    m_lessons->rerunQuine();
}
void TMainForm::N21Click() {
    m_lessons->rerunQuineMcCluskey();
}
void TMainForm::N27Click() {
    m_lessons->rerunBoole();
}
// Renders the 256-pixel emblem to PNG bytes in memory and passes them, with the executable's path,
// to the file association.
void TMainForm::N18Click() {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    programEmblem(256).save(&buffer, "PNG");
    platform::associateTestFiles(QCoreApplication::applicationFilePath(), png);
}

// Changing a window flag on a visible window hides it, so show() is needed to bring it back; the
// two items then swap visibility.
void TMainForm::N41Click() {
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    findChild<QAction*>(QStringLiteral("N42"))->setVisible(true);
    findChild<QAction*>(QStringLiteral("N41"))->setVisible(false);
}

void TMainForm::N42Click() {
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
    QAction* off = findChild<QAction*>(QStringLiteral("N42"));
    off->setVisible(false);
    // Triggering a checkable action toggles its check, so it is set again to keep this item
    // showing checked next time.
    off->setChecked(true);
    findChild<QAction*>(QStringLiteral("N41"))->setVisible(true);
}

// The help file is tried first, and the program's own help window is the fallback.
void TMainForm::N13Click() {
    if (!platform::openHelpFile())
        HelpWindow::showHelp();
}
void TMainForm::N4Click() {
    About->showOrRaise();
}
// Opens the same Karnaugh window as the menu's Karnaugh item.
void TMainForm::Button1Click() {
    KarnaughALL->showOrRaise();
}
