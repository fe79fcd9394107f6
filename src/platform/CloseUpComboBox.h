#pragma once
#include <QComboBox>

// A drop-down list that reports each closing of its list (OnCloseUp), whether or not another
// entry was chosen. Changing the entry with the keyboard while the list is closed does not count.
class CloseUpComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CloseUpComboBox(QWidget* parent = nullptr);

    void showPopup() override;
    void hidePopup() override;

signals:
    // Soon after the list has closed (queued): currentIndex() is then the entry chosen in it.
    void closedUp();

private:
    bool m_open = false;
};
