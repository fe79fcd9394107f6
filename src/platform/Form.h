#pragma once
// The base of every window: a top-level window with a fixed client area in pixels (the menu bar
// lies outside it), the designed border and position, a creation handler run by the program
// after construction, and a modal showing that returns a result.
#include <QMainWindow>

class TForm : public QMainWindow {
    Q_OBJECT
public:
    enum class Border { Sizeable, SizeableNoMaximize, Single, Dialog, ToolWindow, DialogNoSystemMenu };
    enum class Position { Designed, DesktopCenter, MainFormCenter };
    enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

    TForm(const QString& formName, const QString& caption, QWidget* parent = nullptr);

    // The area inside the frame and below the menu bar; controls are placed on it at their
    // designed positions.
    QWidget* client() const { return m_client; }
    void setClientSize(int width, int height);
    QSize clientSize() const { return m_clientSize; }

    void setBorder(Border border);
    void setPosition(Position position) { m_position = position; }

    // The background (VCL's Color) of the client area.
    void setFormColor(const QColor& color);

    // The creation handler (OnCreate); the program calls it once, right after construction.
    virtual void FormCreate() {}

    // Shows the window and waits until it is hidden again; returns the modal result.
    int showModal();
    void setModalResult(int result);
    int modalResult() const { return m_modalResult; }

    // Shows non-modally, or brings an already visible window to the front.
    void showOrRaise();

    // The main window, which "centred on the main window" refers to.
    static void setMainForm(QWidget* mainForm);
    static QWidget* mainForm();

signals:
    void hidden();

protected:
    // OnShow: runs each time the window is shown.
    virtual void FormShow() {}
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void placeOnFirstShow();

    QWidget* m_client = nullptr;
    QSize m_clientSize;
    Position m_position = Position::Designed;
    bool m_placed = false;
    int m_modalResult = mrNone;
};
