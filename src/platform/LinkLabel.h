#pragma once
#include <QLabel>

// A label that acts as a link: blue, underlined, hand cursor, clicked on a left-button release.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
