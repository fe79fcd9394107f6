/*
 * Implements the base window: a central client widget for the designed controls, border styles
 * mapped to Qt window flags, placement on the first program-requested show, and modal showing
 * through a local event loop. The hidden signal ties modality together: setModalResult hides the
 * window, the non-spontaneous hide emits hidden, that quits showModal's loop, and showModal
 * returns the stored result. A process-wide pointer set through setMainForm is what MainFormCenter
 * placement centres on.
 */
#include "Form.h"

#include "FocusRing.h"
#include "Look.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>

namespace {
// QPointer becomes null when the main window is destroyed, so placement then falls back to the
// primary screen.
QPointer<QWidget> g_mainForm;
}

TForm::TForm(const QString& formName, const QString& caption, QWidget* parent) : QMainWindow(parent) {
    setObjectName(formName);
    setWindowTitle(caption);
    m_client = new QWidget(this);
    m_client->setObjectName(formName + QStringLiteral("_client"));
    m_client->setAutoFillBackground(true);
    setCentralWidget(m_client);
    platform::installFocusRing();
}

void TForm::setClientSize(int width, int height) {
    m_clientSize = QSize(width, height);
    m_client->setMinimumSize(m_clientSize);
    // The window size includes the menu bar, so its hinted height is added: client 300 by 200 with
    // a 20-pixel bar resizes the window to 300 by 220.
    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    resize(width, height + menuHeight);
}

void TForm::setBorder(Border border) {
    Qt::WindowFlags f = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
    switch (border) {
    case Border::Sizeable:
        f |= Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
        break;
    case Border::SizeableNoMaximize:
    case Border::Single:
        f |= Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
        break;
    case Border::Dialog:
        f = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowSystemMenuHint |
            Qt::WindowCloseButtonHint;
        break;
    case Border::DialogNoSystemMenu:
        f = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        break;
    case Border::ToolWindow:
        f = Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
        break;
    }
    setWindowFlags(f);
    // Only non-sizeable borders freeze the size, and only after setClientSize has run; an invalid
    // client size leaves the window resizable. setWindowFlags hides a visible window, so this
    // belongs before the first show.
    const bool fixed =
        border != Border::Sizeable && border != Border::SizeableNoMaximize && border != Border::ToolWindow;
    if (fixed && m_clientSize.isValid()) {
        const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
        setFixedSize(m_clientSize.width(), m_clientSize.height() + menuHeight);
    }
}

void TForm::setFormColor(const QColor& color) {
    look::setBackground(m_client, color);
}

int TForm::showModal() {
    m_modalResult = mrNone;
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Connected before show, because a FormShow handler may already hide the window during show().
    const auto c = connect(this, &TForm::hidden, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    // When the window is already hidden again, quit went to a loop that was not running, and exec
    // would then block with nothing left to end it.
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    // Dropping the connection and the modality lets the same window be shown non-modally later.
    disconnect(c);
    setWindowModality(Qt::NonModal);
    return m_modalResult;
}

void TForm::setModalResult(int result) {
    m_modalResult = result;
    // mrNone only records the value and leaves the window open.
    if (result != mrNone)
        hide();
}

void TForm::showOrRaise() {
    show();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TForm::setMainForm(QWidget* mainForm) {
    g_mainForm = mainForm;
}
QWidget* TForm::mainForm() {
    return g_mainForm;
}

void TForm::placeOnFirstShow() {
    if (m_placed)
        return;
    m_placed = true;
    QRect area;
    // MainFormCenter uses the main window's frame unless this is the main window or none is set.
    // In that case it falls back, like DesktopCenter, to the primary screen's available area.
    // Designed leaves the position alone.
    if (m_position == Position::MainFormCenter && g_mainForm && g_mainForm != this)
        area = g_mainForm->frameGeometry();
    else if (m_position != Position::Designed && QGuiApplication::primaryScreen())
        area = QGuiApplication::primaryScreen()->availableGeometry();
    if (area.isValid()) {
        // A 401 by 301 frame centred on an area whose centre is (960, 520) moves to (760, 370).
        QRect r(QPoint(0, 0), frameGeometry().size());
        r.moveCenter(area.center());
        move(r.topLeft());
    }
}

void TForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window; only
    // shows the program requests place the window and run FormShow.
    if (event->spontaneous())
        return;
    placeOnFirstShow();
    FormShow();
}

void TForm::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    // A hide the window system reports on its own is spontaneous and does not end showModal.
    if (!event->spontaneous())
        emit hidden();
}
