#include "LessonTabs.h"

#include <QTextEdit>

namespace {
QTextEdit* commentPane(QWidget* tab, const char* name, QRect geometry) {
    auto* pane = new QTextEdit(tab);
    pane->setObjectName(QString::fromLatin1(name));
    pane->setReadOnly(true);
    pane->setGeometry(geometry);
    return pane;
}
} // namespace

LessonTabs::LessonTabs(QWidget* karnaughTab, QWidget* quineTab, QWidget* quineMcCluskeyTab, QWidget* booleTab,
                       QObject* parent)
    : QObject(parent) {
    commentPane(karnaughTab, "RichEdit2", {454, 120, 281, 129});
    commentPane(quineTab, "RichEdit1", {217, 330, 518, 46});
    commentPane(quineMcCluskeyTab, "RichEdit3", {5, 330, 485, 44});
    Q_UNUSED(booleTab);
}

void LessonTabs::rerunKarnaugh() {}
void LessonTabs::rerunQuine() {}
void LessonTabs::rerunQuineMcCluskey() {}
void LessonTabs::rerunBoole() {}
