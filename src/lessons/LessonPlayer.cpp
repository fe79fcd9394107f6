#include "LessonPlayer.h"

#include "Announce.h"
#include "ConnectHandler.h"
#include "Delay.h"
#include "LessonPictures.h"
#include "Look.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <climits>
#include <cmath>

namespace lessons {
namespace {

int g_pauseMs = 1000;

// A panel of the lesson tabs: an opaque rectangle with its bevel.
class PanelWidget : public QWidget {
public:
    PanelWidget(const Item& item, QWidget* parent) : QWidget(parent), m_bevel(item.bevel) {
        setAutoFillBackground(true);
        if (item.background)
            look::setBackground(this, QColor::fromRgb(*item.background));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_bevel == Bevel::None)
            return;
        QPainter p(this);
        const QRect r = rect().adjusted(0, 0, -1, -1);
        switch (m_bevel) {
        case Bevel::Lowered:
            p.setPen(QColor(0xA0, 0xA0, 0xA0));
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(QColor(0xE3, 0xE3, 0xE3));
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            break;
        case Bevel::Soft:
            p.setPen(QColor(0xC8, 0xC8, 0xC8));
            p.drawRect(r);
            break;
        case Bevel::Flat:
            p.setPen(QColor(0xA0, 0xA0, 0xA0));
            p.drawRect(r);
            break;
        case Bevel::None:
            break;
        }
    }

private:
    Bevel m_bevel;
};

// Autosized like a designed label: as large as its text, and a right-aligned one keeps its
// right edge when the text changes.
void fitLabel(QLabel* label, bool rightAligned) {
    const QRect old = label->geometry();
    label->adjustSize();
    if (rightAligned && old.isValid())
        label->move(old.right() + 1 - label->width(), old.top());
}

// The designed rows of labels (the function panels) leave each label the room its text takes in
// the Windows font; where our Tahoma-compatible font is a few pixels wider, the label is drawn
// with tighter letter spacing instead of running into its right-hand neighbour.
void condenseCrowdedLabels(QWidget* tab) {
    const QList<QLabel*> labels = tab->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        int room = INT_MAX;
        for (QLabel* other : labels)
            if (other != label && other->parentWidget() == label->parentWidget() &&
                other->pixmap().isNull() && std::abs(other->y() - label->y()) <= 3 && other->x() > label->x())
                room = std::min(room, other->x() - label->x());
        const int excess = label->width() - room;
        if (room == INT_MAX || excess <= 0)
            continue;
        QFont font = label->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, -qreal(excess) / label->text().size());
        label->setFont(font);
        label->adjustSize();
    }
}

QTextEdit* createCommentPane(const Item& item, QWidget* parent) {
    auto* pane = new QTextEdit(parent);
    pane->setReadOnly(true);
    pane->setAccessibleName(QStringLiteral("Комментарии"));
    pane->setFrameShape(QFrame::NoFrame);
    pane->setFont(look::tahoma(item.font.px, item.font.bold));
    look::setBaseBackground(pane, Qt::white);
    pane->viewport()->setCursor(Qt::WhatsThisCursor);
    return pane;
}

} // namespace

void LessonPlayer::setPauseMs(int milliseconds) {
    g_pauseMs = milliseconds;
}
int LessonPlayer::pauseMs() {
    return g_pauseMs;
}

LessonPlayer::LessonPlayer(Lesson lesson, QWidget* tab, QObject* parent)
    : QObject(parent), m_lesson(std::move(lesson)) {
    setObjectName(m_lesson.name + QStringLiteral("Lesson"));
    build(tab);
}

void LessonPlayer::build(QWidget* tab) {
    for (const Item& item : m_lesson.items) {
        QWidget* parent = item.parent.isEmpty() ? tab : m_widgets.value(item.parent);
        Q_ASSERT_X(parent, "LessonPlayer", qPrintable(item.name));
        QWidget* w = createItem(item, parent);
        w->setObjectName(item.name);
        if (!item.hint.isEmpty())
            w->setToolTip(item.hint);
        w->setVisible(item.visible);
        w->setEnabled(item.enabled);
        m_widgets.insert(item.name, w);
    }
    condenseCrowdedLabels(tab);
    for (int i = 0; i < m_lesson.steps.size(); ++i)
        platform::connectHandler(button(m_lesson.steps[i].button), &QPushButton::clicked, this,
                                 [this, i] { play(i); });
    platform::connectHandler(button(m_lesson.restartButton), &QPushButton::clicked, this,
                             &LessonPlayer::reset);
}

QWidget* LessonPlayer::createItem(const Item& item, QWidget* parent) {
    switch (item.kind) {
    case ItemKind::Label: {
        auto* label = new QLabel(item.text, parent);
        label->setFont(look::tahoma(item.font.px, item.font.bold));
        if (item.background)
            look::setBackground(label, QColor::fromRgb(*item.background));
        // The label's own colour stays on top of the fixed surface.
        look::setFontColor(label, QColor::fromRgb(item.colour));
        label->move(item.box.topLeft());
        label->adjustSize();
        return label;
    }
    case ItemKind::Panel: {
        auto* panel = new PanelWidget(item, parent);
        panel->setGeometry(item.box);
        return panel;
    }
    case ItemKind::Picture: {
        auto* picture = new QLabel(parent);
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        picture->setPixmap(drawPicture(item.picture, item.box.topLeft()));
        picture->setGeometry(item.box);
        // Pictures never take clicks away from what lies under them.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        const QString text = item.alt.isEmpty() ? pictureText(item.picture) : item.alt;
        if (text.isEmpty())
            platform::hideFromScreenReaders(picture);
        else
            picture->setAccessibleName(text);
        return picture;
    }
    case ItemKind::Button: {
        auto* button = new QPushButton(item.text, parent);
        button->setFont(look::tahoma(11));
        button->setGeometry(item.box);
        return button;
    }
    case ItemKind::CommentPane: {
        QTextEdit* pane = createCommentPane(item, parent);
        pane->setGeometry(item.box);
        return pane;
    }
    }
    return nullptr;
}

QPushButton* LessonPlayer::button(const QString& name) const {
    auto* b = qobject_cast<QPushButton*>(m_widgets.value(name));
    Q_ASSERT_X(b, "LessonPlayer", qPrintable(name));
    return b;
}

QString LessonPlayer::text(const QString& name) const {
    const auto* label = qobject_cast<QLabel*>(m_widgets.value(name));
    return label ? label->text() : QString();
}

void LessonPlayer::setText(const QString& name, const QString& text) {
    auto* label = qobject_cast<QLabel*>(m_widgets.value(name));
    if (!label || label->text() == text)
        return;
    label->setText(text);
    const Item* item = m_lesson.item(name);
    fitLabel(label, item && item->rightAligned);
}

void LessonPlayer::setColour(const QString& name, unsigned rgb) {
    if (QWidget* w = m_widgets.value(name))
        look::setFontColor(w, QColor::fromRgb(rgb));
}

void LessonPlayer::setShown(const QStringList& names, bool shown) {
    for (const QString& name : names)
        if (QWidget* w = m_widgets.value(name))
            w->setVisible(shown);
}

void LessonPlayer::highlight(const Step& step, bool on) {
    for (const QString& name : step.highlight)
        setColour(name, on ? kLime : kBlack);
    setShown(step.overlays, on);
}

// Input during the highlight pause: the pause handles every waiting event, so clicks and the
// re-run keys arrive while a step is half done. A click on this lesson's step button during its
// own pause is ignored (the step is already running; running it again would reveal it twice).
// A reset runs at once and abandons the interrupted step: when the pause ends, the step's
// remaining stages are skipped, so the tab stays as the reset left it.
void LessonPlayer::play(int stepIndex) {
    const Step& step = m_lesson.steps.at(stepIndex);
    if (m_pausing || button(step.button)->isHidden())
        return;
    if (step.pauses()) {
        highlight(step, true);
        for (const TextCopy& copy : step.copyBefore)
            setText(copy.to, text(copy.from));
        setShown(step.showBefore, true);
        const unsigned generation = m_generation;
        const QPointer<LessonPlayer> alive(this);
        m_pausing = true;
        platform::Delay(g_pauseMs);
        if (!alive || generation != m_generation)
            return;
        m_pausing = false;
        highlight(step, false);
    } else {
        for (const TextCopy& copy : step.copyBefore)
            setText(copy.to, text(copy.from));
        setShown(step.showBefore, true);
    }
    finishStep(step);
}

// Reveal, comment and hand-over: no event is handled between them.
void LessonPlayer::finishStep(const Step& step) {
    setShown(step.show, true);
    setShown(step.hide, false);
    for (const Recolour& r : step.recolour)
        setColour(r.item, r.colour);
    for (const TextSet& t : step.texts)
        setText(t.item, t.text);
    if (step.join) {
        QStringList parts;
        for (const QString& source : step.join->sources)
            parts << text(source);
        setText(step.join->target, parts.join(step.join->separator));
    }
    if (step.comment)
        if (auto* pane = qobject_cast<QTextEdit*>(m_widgets.value(m_lesson.commentPane)))
            pane->setPlainText(*step.comment);
    // Whoever walks the lesson with Space or Enter keeps the focus on the button that shows next.
    QPushButton* own = button(step.button);
    const bool hadFocus = own->hasFocus();
    QPushButton* next = button(step.last ? m_lesson.restartButton : step.next);
    if (step.last)
        own->setEnabled(false);
    else
        own->hide();
    if (step.enableNext)
        next->setEnabled(true);
    next->show();
    if (hadFocus)
        next->setFocus();
}

void LessonPlayer::reset() {
    ++m_generation;
    m_pausing = false;
    for (const Item& item : m_lesson.items) {
        QWidget* w = m_widgets.value(item.name);
        if (item.kind == ItemKind::Label) {
            setText(item.name, item.text);
            setColour(item.name, item.colour);
        }
        w->setVisible(item.visible);
        w->setEnabled(item.enabled);
    }
    if (auto* pane = qobject_cast<QTextEdit*>(m_widgets.value(m_lesson.commentPane)))
        pane->clear();
}

} // namespace lessons
