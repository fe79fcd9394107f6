// A test file opened from the desktop: `brovinta path/Test.tr` starts on the testing tab with that
// test listed and loaded, with the loading errors a damaged test gives there.
#include "AssignmentWindow.h"
#include "MainForm.h"
#include "TestingTab.h"

#include <QTabWidget>

namespace {
constexpr int TestingPage = 4;
}

void TMainForm::openTestArgument(const QStringList& arguments) {
    if (arguments.size() < 2)
        return;
    if (arguments[1].endsWith(QLatin1String(assignment::FileSuffix), Qt::CaseInsensitive)) {
        m_pageControl->setCurrentIndex(TestingPage);
        Assignment->openFile(arguments[1]);
        return;
    }
    if (arguments[1].endsWith(QStringLiteral(".tr"), Qt::CaseInsensitive))
        m_pageControl->setCurrentIndex(TestingPage);
    m_testingTab->openTestArgument(arguments[1]);
}
