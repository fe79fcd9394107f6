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

TMainForm* MainForm = nullptr;

namespace {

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

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    platform::connectHandler(m_timer, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    m_timer->start();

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
    for (QWidget* s : {left, right})
        s->setAutoFillBackground(true);
    m_pageControl = new QTabWidget(client());
    m_pageControl->setObjectName(QStringLiteral("PageControl1"));
    m_pageControl->setAccessibleName(QStringLiteral("Разделы программы"));
    m_pageControl->setAutoFillBackground(true);
    middle->addWidget(left);
    middle->addWidget(m_pageControl, 1);
    middle->addWidget(right);
    outer->addLayout(middle, 1);
    outer->addWidget(strip(client(), "Panel_bottom", false));

    m_statusBar = new QStatusBar(client());
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setFixedHeight(19);
    m_statusBar->setSizeGripEnabled(true);
    look::setBackground(m_statusBar, look::clBtnFace());
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(m_statusBar);
        m_panels[i]->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i));
        m_panels[i]->setFrameShape(QFrame::NoFrame);
        if (i < 2)
            m_panels[i]->setFixedWidth(100);
        m_statusBar->addWidget(m_panels[i], i < 2 ? 0 : 1);
    }
    outer->addWidget(m_statusBar);

    QWidget* pages[6] = {};
    for (int i = 0; i < 6; ++i) {
        pages[i] = new QWidget;
        pages[i]->setObjectName(QString::fromLatin1(kTabs[i].name));
        look::setBackground(pages[i], look::clWindow());
        m_pageControl->addTab(pages[i], QString::fromUtf16(kTabs[i].caption));
        if (i < 5)
            pages[i]->installEventFilter(this);
    }
    m_lessons = new LessonTabs(pages[0], pages[1], pages[2], pages[3], this);

    auto* minimise = new QCommandLinkButton(QStringLiteral("Минимизировать выражение"), pages[0]);
    minimise->setObjectName(QStringLiteral("Button1"));
    minimise->setGeometry(452, 330, 283, 44);
    minimise->setFont(look::tahoma(11));
    platform::connectHandler(minimise, &QPushButton::clicked, this, &TMainForm::Button1Click);

    quiz::TestingSession& session = quiz::TestingSession::program();
    m_testingTab = new TestingTab(pages[4], session);
    studenttab::build(pages[5], session);
    // The tab's links open the program's windows, which are made after this one.
    platform::connectHandler(m_testingTab, &TestingTab::studentFormWanted, this,
                             [] { StudentInfo->showOrRaise(); });
    platform::connectHandler(m_testingTab, &TestingTab::historyWanted, this, [] { History->showHistory(); });
    platform::connectHandler(m_testingTab, &TestingTab::authoringWanted, this,
                             [] { Authentication->showOrRaise(); });
    platform::connectHandler(m_testingTab, &TestingTab::assignmentWanted, this,
                             [](const QString& path) { Assignment->openFile(path); });
    // The caption carries the title of the test last loaded.
    connect(&session, &quiz::TestingSession::testLoaded, this, &QWidget::setWindowTitle);
}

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
    auto submenu = [](QMenu* parent, const char* name, const QString& caption, MenuIcon icon) {
        QMenu* m = parent->addMenu(menuIcon(icon), caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    const auto I = [](MenuIcon i) { return static_cast<int>(i); };

    QMenu* file = bar->addMenu(QStringLiteral("Файл"));
    file->setObjectName(QStringLiteral("MenuFile"));
    addItem(file, "N14", QStringLiteral("Новое окно"), QKeySequence(QStringLiteral("Ctrl+N")),
            I(MenuIcon::NewWindow), &TMainForm::N14Click);
    addQuestionBankItems(file);
    file->addSeparator()->setObjectName(QStringLiteral("N17"));
    addItem(file, "N3", QStringLiteral("Выход"), {}, I(MenuIcon::Exit), &TMainForm::N3Click);

    QMenu* account = bar->addMenu(QStringLiteral("Учетная запись"));
    account->setObjectName(QStringLiteral("MenuAccount"));
    addItem(account, "N44", QStringLiteral("Указать свои данные"), QKeySequence(QStringLiteral("Ctrl+R")),
            I(MenuIcon::Account), &TMainForm::N44Click);
    account->addSeparator()->setObjectName(QStringLiteral("ClassSeparator"));
    addItem(account, "N49", QStringLiteral("Результаты класса"), {}, I(MenuIcon::Account),
            &TMainForm::N49Click);
    addItem(account, "N48", QStringLiteral("Папка результатов класса…"), {}, I(MenuIcon::Account),
            &TMainForm::N48Click);

    QMenu* algorithms = bar->addMenu(QStringLiteral("Алгоритмы"));
    algorithms->setObjectName(QStringLiteral("MenuAlgorithms"));
    addItem(algorithms, "N45", QStringLiteral("Метод карт Карно"), QKeySequence(QStringLiteral("Ctrl+K")),
            I(MenuIcon::Karnaugh), &TMainForm::N45Click);
    addItem(algorithms, "N46", QStringLiteral("Метод Квайна-Мак-Класски"),
            QKeySequence(QStringLiteral("Ctrl+M")), I(MenuIcon::QuineMcCluskey), &TMainForm::N46Click);
    QMenu* more = submenu(algorithms, "N9", QStringLiteral("Дополнительно"), MenuIcon::Formula);
    addItem(more, "N10", QStringLiteral("Построить таблицу истинности"),
            QKeySequence(QStringLiteral("Ctrl+T")), I(MenuIcon::Formula), &TMainForm::N10Click);
    addItem(more, "N11", QStringLiteral("Сравнить выражения"), QKeySequence(QStringLiteral("Ctrl+L")),
            I(MenuIcon::Formula), &TMainForm::N11Click);
    addItem(more, "N12", QStringLiteral("Построить СДНФ (СКНФ)"), QKeySequence(QStringLiteral("Ctrl+S")),
            I(MenuIcon::Formula), &TMainForm::N12Click);
    QMenu* rerun = submenu(algorithms, "N5", QStringLiteral("Выполнить заново"), MenuIcon::Rerun);
    addItem(rerun, "N6", QStringLiteral("метод Карт Карно"), QKeySequence(Qt::Key_F5), I(MenuIcon::Rerun),
            &TMainForm::N6Click);
    addItem(rerun, "N7", QStringLiteral("метод Квайна"), QKeySequence(Qt::Key_F6), I(MenuIcon::Rerun),
            &TMainForm::N7Click);
    addItem(rerun, "N21", QStringLiteral("метод Квайна-Мак-Класски"), QKeySequence(Qt::Key_F7),
            I(MenuIcon::Rerun), &TMainForm::N21Click);
    addItem(rerun, "N27", QStringLiteral("Базис Буля"), QKeySequence(Qt::Key_F8), I(MenuIcon::Rerun),
            &TMainForm::N27Click);
    algorithms->addSeparator()->setObjectName(QStringLiteral("TrainerSeparator"));
    addItem(algorithms, "N47", QStringLiteral("Тренажёр минимизации"), {}, I(MenuIcon::Karnaugh),
            &TMainForm::N47Click);

    QMenu* settings = bar->addMenu(QStringLiteral("Настройки"));
    settings->setObjectName(QStringLiteral("MenuSettings"));
    addItem(settings, "N18", QStringLiteral("Ассоциировать файлы"), {}, I(MenuIcon::Associate),
            &TMainForm::N18Click);
    addItem(settings, "N41", QStringLiteral("Поверх всех окон"), {}, I(MenuIcon::OnTop),
            &TMainForm::N41Click);
    QAction* onTopOff = addItem(settings, "N42", QStringLiteral("Поверх всех окон"), {}, I(MenuIcon::OnTop),
                                &TMainForm::N42Click);
    onTopOff->setCheckable(true);
    onTopOff->setChecked(true);
    onTopOff->setVisible(false);
    QMenu* view = submenu(settings, "N15", QStringLiteral("Вид"), MenuIcon::Scheme);
    for (const ColorScheme& scheme : colorSchemes()) {
        QAction* a = addItem(view, scheme.itemName, QString::fromUtf16(scheme.caption), {},
                             I(MenuIcon::Scheme), nullptr);
        const QColor color = scheme.color();
        platform::connectHandler(a, &QAction::triggered, this,
                                 [this, color] { emit colorSchemeChosen(color); });
    }

    QMenu* help = bar->addMenu(QStringLiteral("Справка"));
    help->setObjectName(QStringLiteral("MenuHelp"));
    addItem(help, "N13", QStringLiteral("Вызов справки"), QKeySequence(Qt::Key_F1), I(MenuIcon::Help),
            &TMainForm::N13Click);
    addItem(help, "N4", QStringLiteral("О программе"), {}, I(MenuIcon::About), &TMainForm::N4Click);
}

void TMainForm::FormCreate() {
    // The test run shuffles questions with this generator.
    platform::programRandom().seed(quint32(QDateTime::currentMSecsSinceEpoch()));
    findTestFiles();
}

void TMainForm::FormActivate() {
    for (const char* name : {"RichEdit1", "RichEdit2", "RichEdit3", "RichEdit4"})
        if (auto* pane = findChild<QTextEdit*>(QString::fromLatin1(name)))
            pane->clear();
    setStatus(0, QStringLiteral("Дата: ") + platform::shortDateText(QDate::currentDate()));
}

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

void TMainForm::Timer1Timer() {
    setStatus(1, QStringLiteral("Время: ") + platform::longTimeText(QTime::currentTime()));
}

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

QString TMainForm::statusPanelText(int panel) const {
    return m_panels[panel]->text();
}

void TMainForm::setStatus(int panel, const QString& text) {
    m_panels[panel]->setText(text);
}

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
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        using Handler = void (TMainForm::*)();
        static constexpr Handler handlers[] = {&TMainForm::TabSheet1Show, &TMainForm::TabSheet2Show,
                                               &TMainForm::TabSheet3Show, &TMainForm::TabSheet4Show,
                                               &TMainForm::TabSheet5Show};
        const int index = m_pageControl->indexOf(static_cast<QWidget*>(watched));
        if (index >= 0 && index < 5)
            (this->*handlers[index])();
    }
    return TForm::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    TForm::closeEvent(event);
    QApplication::closeAllWindows();
    QApplication::quit();
}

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
void TMainForm::N48Click() {
    Authentication->showFor([this] { classui::askForResultsFolder(this); });
}
void TMainForm::N49Click() {
    Authentication->showFor([] { ClassResults->showOrRaise(); });
}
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
void TMainForm::N18Click() {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    programEmblem(256).save(&buffer, "PNG");
    platform::associateTestFiles(QCoreApplication::applicationFilePath(), png);
}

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
    off->setChecked(true);
    findChild<QAction*>(QStringLiteral("N41"))->setVisible(true);
}

void TMainForm::N13Click() {
    if (!platform::openHelpFile())
        HelpWindow::showHelp();
}
void TMainForm::N4Click() {
    About->showOrRaise();
}
void TMainForm::Button1Click() {
    KarnaughALL->showOrRaise();
}
