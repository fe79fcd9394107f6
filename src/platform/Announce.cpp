#include "Announce.h"

#include <QAccessible>
#include <QLabel>

namespace platform {

namespace {
AnnouncementObserver& observer() {
    static AnnouncementObserver o;
    return o;
}
} // namespace

void announceChange(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface)
        return;
    // A label is named by its text; a text box or pane carries its text as its value.
    QString text;
    if (qobject_cast<QLabel*>(widget)) {
        text = iface->text(QAccessible::Name);
        QAccessibleEvent event(widget, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    } else {
        text = iface->text(QAccessible::Value);
        QAccessibleValueChangeEvent event(widget, text);
        QAccessible::updateAccessibility(&event);
    }
    if (observer())
        observer()(widget, text);
}

void setLiveText(QLabel* label, const QString& text) {
    label->setText(text);
    if (!text.isEmpty())
        announceChange(label);
}

void setAnnouncementObserver(AnnouncementObserver o) {
    observer() = std::move(o);
}

} // namespace platform
