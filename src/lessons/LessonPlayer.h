#pragma once
// Builds one lesson's controls on its tab page from its description and plays its steps.
#include "LessonContent.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;
class QPushButton;
class QTextEdit;

namespace lessons {

class LessonPlayer : public QObject {
    Q_OBJECT
public:
    LessonPlayer(Lesson lesson, QWidget* tab, QObject* parent = nullptr);

    const Lesson& lesson() const { return m_lesson; }
    QWidget* widget(const QString& name) const { return m_widgets.value(name); }

    // Plays the step of the given button; the buttons' clicks come here.
    void play(int step);
    // Back to the state at program start, with an empty comment pane.
    void reset();
    // True while a step of this lesson waits in its highlight pause.
    bool pausing() const { return m_pausing; }

    // The highlight pause of every lesson, 1000 ms; tests shorten it.
    static void setPauseMs(int milliseconds);
    static int pauseMs();

private:
    void build(QWidget* tab);
    QWidget* createItem(const Item& item, QWidget* parent);
    void setText(const QString& name, const QString& text);
    QString text(const QString& name) const;
    void setColour(const QString& name, unsigned rgb);
    void setShown(const QStringList& names, bool shown);
    void highlight(const Step& step, bool on);
    void finishStep(const Step& step);
    QPushButton* button(const QString& name) const;

    Lesson m_lesson;
    QHash<QString, QWidget*> m_widgets;
    bool m_pausing = false;
    unsigned m_generation = 0; // counts resets, so that a step can tell it was interrupted
};

} // namespace lessons
