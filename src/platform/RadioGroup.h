#pragma once
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

// A radio group: a framed caption over one column of radio buttons made from a list of item
// texts, spread evenly over its height. itemIndex() is -1 when no item is selected.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(const QString& caption, QWidget* parent = nullptr);

    void clearItems();
    void addItem(const QString& text);
    QStringList items() const;
    int count() const;
    QRadioButton* button(int index) const;

    int itemIndex() const;
    void setItemIndex(int index);

private:
    QButtonGroup* m_group = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QList<QRadioButton*> m_buttons;
};
