#include "CloseUpComboBox.h"

#include <utility>

CloseUpComboBox::CloseUpComboBox(QWidget* parent) : QComboBox(parent) {}

void CloseUpComboBox::showPopup() {
    QComboBox::showPopup();
    m_open = true;
}

void CloseUpComboBox::hidePopup() {
    // QComboBox also calls this when the list is not open (e.g. on losing the focus).
    const bool wasOpen = std::exchange(m_open, false);
    QComboBox::hidePopup();
    // The list closes before the entry picked in it becomes current; report once that is done.
    if (wasOpen)
        QMetaObject::invokeMethod(this, &CloseUpComboBox::closedUp, Qt::QueuedConnection);
}
