#pragma once
// The four guided lessons on the main window's first four tabs.
#include <QObject>

class QWidget;

namespace lessons {
class LessonPlayer;
}

class LessonTabs : public QObject {
    Q_OBJECT
public:
    // Builds each lesson's controls on its tab page.
    LessonTabs(QWidget* karnaughTab, QWidget* quineTab, QWidget* quineMcCluskeyTab, QWidget* booleTab,
               QObject* parent = nullptr);

    // The menu's re-run commands (F5 to F8). They work on whichever tab is shown.
    void rerunKarnaugh();
    void rerunQuine();
    void rerunQuineMcCluskey();
    void rerunBoole();

    lessons::LessonPlayer* karnaugh() const { return m_karnaugh; }
    lessons::LessonPlayer* quine() const { return m_quine; }
    lessons::LessonPlayer* quineMcCluskey() const { return m_quineMcCluskey; }
    lessons::LessonPlayer* boole() const { return m_boole; }

public slots:
    // The restart buttons' handlers.
    void Karno_refreshClick();
    void Kvaina_refreshClick();
    void Kvaina_Makklasski_refreshClick();
    void Bulya_refreshClick();

private:
    lessons::LessonPlayer* m_karnaugh;
    lessons::LessonPlayer* m_quine;
    lessons::LessonPlayer* m_quineMcCluskey;
    lessons::LessonPlayer* m_boole;
};
