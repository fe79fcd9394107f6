#pragma once
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QToolButton;

// The program's own help: the Russian user guide in "help" beside the executable, shown offline
// with contents, back and forward. Used when there is no Help.chm or nothing on the desktop
// can open one.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // The guide's first page: <executable's folder>/help/index.html.
    static QString indexPath();

    // Shows the one help window (created on first use, owned by the main window) at its
    // contents page. Nothing is shown when the guide is not installed.
    static void showHelp();
    static HelpWindow* instance() { return s_instance; }

    QTextBrowser* browser() const { return m_browser; }
    void showContents();

private:
    QTextBrowser* m_browser = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    static QPointer<HelpWindow> s_instance;
};
