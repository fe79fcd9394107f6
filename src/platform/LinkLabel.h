#pragma once
#include <QLabel>

// A label that acts as a link: blue, underlined, hand cursor, clicked on a left-button release.
// It takes the focus with Tab and is clicked with Space or Return; a screen reader reads it as a
// link it can press.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
