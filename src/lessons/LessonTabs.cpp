/*
 * Owns one LessonPlayer per lesson tab, each built on its page and parented to this object, and
 * routes the restart buttons' handlers and the menu's re-run commands to the matching player's
 * reset.
 */
#include "LessonTabs.h"

#include "LessonPlayer.h"
#include "Lessons.h"

#include <QAbstractButton>
#include <QWidget>

using lessons::LessonPlayer;

LessonTabs::LessonTabs(QWidget* karnaughTab, QWidget* quineTab, QWidget* quineMcCluskeyTab, QWidget* booleTab,
                       QObject* parent)
    : QObject(parent), m_karnaugh(new LessonPlayer(lessons::karnaughLesson(), karnaughTab, this)),
      m_quine(new LessonPlayer(lessons::quineLesson(), quineTab, this)),
      m_quineMcCluskey(new LessonPlayer(lessons::quineMcCluskeyLesson(), quineMcCluskeyTab, this)),
      m_boole(new LessonPlayer(lessons::booleLesson(), booleTab, this)) {}

void LessonTabs::Karno_refreshClick() {
    m_karnaugh->reset();
}
void LessonTabs::Kvaina_refreshClick() {
    m_quine->reset();
}
void LessonTabs::Kvaina_Makklasski_refreshClick() {
    m_quineMcCluskey->reset();
}
void LessonTabs::Bulya_refreshClick() {
    m_boole->reset();
}

// The Karnaugh and Quine re-runs reset their player directly through the restart handler.
void LessonTabs::rerunKarnaugh() {
    Karno_refreshClick();
}
void LessonTabs::rerunQuine() {
    Kvaina_refreshClick();
}

// These two press their lesson's restart button by program; a hidden button still runs its
// handler.
void LessonTabs::rerunQuineMcCluskey() {
    // The click goes through the button's clicked signal, so every handler connected to it runs,
    // including the player's reset.
    qobject_cast<QAbstractButton*>(m_quineMcCluskey->widget(QStringLiteral("Kvaina_Makklasski_refresh")))
        ->click();
}
void LessonTabs::rerunBoole() {
    qobject_cast<QAbstractButton*>(m_boole->widget(QStringLiteral("Bulya_refresh")))->click();
}
