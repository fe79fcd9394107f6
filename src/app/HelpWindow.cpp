/*
 * Shows the HTML guide from the executable's folder in a single help window, with contents, back
 * and forward buttons. The buttons follow the browser's history signals. Links are routed by hand:
 * guide pages open in the browser, and anything else goes to the desktop. showHelp creates the
 * window on first use under the main form, reuses it afterwards and resets it to the contents page
 * each time.
 */
#include "HelpWindow.h"

#include "ConnectHandler.h"
#include "Form.h"
#include "Look.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>

// QPointer clears itself when the window is destroyed, so showHelp then builds a new one.
QPointer<HelpWindow> HelpWindow::s_instance;

namespace {

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    // The icon is taken from the parent's style so it matches the platform theme.
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

} // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Справка"));
    resize(760, 560);

    auto* contents = toolButton(this, "HelpContents", QStringLiteral("Содержание"), QStyle::SP_DirHomeIcon);
    m_back = toolButton(this, "HelpBack", QStringLiteral("Назад"), QStyle::SP_ArrowBack);
    m_forward = toolButton(this, "HelpForward", QStringLiteral("Вперёд"), QStyle::SP_ArrowForward);
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setAccessibleName(QStringLiteral("Справка"));
    m_browser->setFont(look::tahoma(13));
    // Pages link to each other inside the guide; anything outside it goes to the desktop.
    m_browser->setOpenLinks(false);
    // Local files and relative links stay in the browser; other schemes are handed to the
    // desktop's default handler.
    platform::connectHandler(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.isLocalFile() || url.isRelative())
            m_browser->setSource(url);
        else
            QDesktopServices::openUrl(url);
    });
    // Both buttons start disabled because there is no history yet, and these signals enable them
    // as history appears.
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    platform::connectHandler(contents, &QToolButton::clicked, this, &HelpWindow::showContents);
    // Runs after each page change, so the caption shows the new page's HTML title, or the plain
    // word when the page has none.
    platform::connectHandler(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Справка") : QStringLiteral("Справка — ") + title);
    });

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 4, 0);
    bar->addWidget(contents);
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(bar);
    layout->addWidget(m_browser);
}

// Built from the executable's folder, so the guide is found regardless of the working directory.
QString HelpWindow::indexPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/help/index.html");
}

void HelpWindow::showContents() {
    m_browser->setSource(QUrl::fromLocalFile(indexPath()));
}

void HelpWindow::showHelp() {
    // When the guide is missing, nothing is created or shown.
    if (!QFileInfo(indexPath()).isFile())
        return;
    if (!s_instance)
        s_instance = new HelpWindow(TForm::mainForm());
    // Every call returns to the contents page, even if the reader had moved elsewhere.
    s_instance->showContents();
    s_instance->show();
    // Raising and activating bring an existing window to the front of others.
    s_instance->raise();
    s_instance->activateWindow();
}
