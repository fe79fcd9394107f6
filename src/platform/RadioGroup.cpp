/*
 * Builds a caption box over a column of radio buttons. Each button's position in m_buttons doubles
 * as its id in the exclusive QButtonGroup, so itemIndex() can read checkedId() directly.
 * clearItems and addItem rebuild the list, while the group and the layout last as long as the box.
 */
#include "RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

RadioGroup::RadioGroup(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
    m_group = new QButtonGroup(this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(8, 2, 8, 2);
    m_layout->setSpacing(0);
}

void RadioGroup::clearItems() {
    for (QRadioButton* b : std::as_const(m_buttons)) {
        m_group->removeButton(b);
        delete b;
    }
    m_buttons.clear();
}

void RadioGroup::addItem(const QString& text) {
    auto* b = new QRadioButton(text, this);
    b->setObjectName(QStringLiteral("%1_Item%2").arg(objectName()).arg(m_buttons.size()));
    // Ids restart at 0 after clearItems, so a button's id always matches its index.
    m_group->addButton(b, int(m_buttons.size()));
    m_layout->addWidget(b, 1);
    m_buttons.append(b);
    // A layout shows a new child of a visible parent only later, from the event loop.
    b->show();
}

QStringList RadioGroup::items() const {
    QStringList texts;
    for (const QRadioButton* b : m_buttons)
        texts << b->text();
    return texts;
}

int RadioGroup::count() const {
    return int(m_buttons.size());
}

QRadioButton* RadioGroup::button(int index) const {
    return m_buttons.value(index);
}

int RadioGroup::itemIndex() const {
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index) {
    // An index outside the list, such as -1, makes button() return null, and the selection is
    // cleared instead.
    if (QRadioButton* b = button(index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; unchecking needs exclusivity off for a moment.
    if (QAbstractButton* checked = m_group->checkedButton()) {
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}
