#pragma once
// The four guided lessons on the main window's first four tabs.
#include <QObject>

class QWidget;

class LessonTabs : public QObject {
    Q_OBJECT
public:
    // Builds each lesson's controls on its tab page.
    LessonTabs(QWidget* karnaughTab, QWidget* quineTab, QWidget* quineMcCluskeyTab, QWidget* booleTab,
               QObject* parent = nullptr);

    // The menu's re-run commands (F5 to F8).
    void rerunKarnaugh();
    void rerunQuine();
    void rerunQuineMcCluskey();
    void rerunBoole();
};
