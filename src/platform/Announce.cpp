/*
 * Tells a screen reader that a control's text has changed. A label raises a name change, and any
 * other control raises a value change that carries its current value; the text also goes to the
 * observer if one is set. setLiveText sets a label's text and announces it unless the text is
 * empty. hideFromScreenReaders installs an accessibility factory and marks the widget with a
 * property, and the factory then gives each marked widget an interface that reports it as
 * invisible, nameless and childless.
 */
#include "Announce.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace platform {

namespace {
// A function-local static, so the observer exists from first use; it starts empty until
// setAnnouncementObserver replaces it.
AnnouncementObserver& observer() {
    static AnnouncementObserver o;
    return o;
}
} // namespace

void announceChange(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    // A widget with no accessible interface raises no event, and the observer is not told about it
    // either.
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
    // An empty std::function tests false, so announcements are passed on only after an observer
    // has been set.
    if (observer())
        observer()(widget, text);
}

namespace {

constexpr char kDecorative[] = "brovintaDecorative";

class HiddenAccessible : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

// Returning nullptr for any other object leaves that object to the next factory or to Qt's own
// interfaces.
QAccessibleInterface* hiddenFactory(const QString&, QObject* object) {
    if (object && object->isWidgetType() && object->property(kDecorative).toBool())
        return new HiddenAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void hideFromScreenReaders(QWidget* widget) {
    QAccessible::installFactory(hiddenFactory);
    widget->setProperty(kDecorative, true);
}

void setLiveText(QLabel* label, const QString& text) {
    label->setText(text);
    // An empty text is still set on the label but is not announced.
    if (!text.isEmpty())
        announceChange(label);
}

void setAnnouncementObserver(AnnouncementObserver o) {
    observer() = std::move(o);
}

} // namespace platform
