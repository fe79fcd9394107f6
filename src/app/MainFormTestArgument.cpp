// A test file opened from the desktop: `brovinta path/Test.tr` starts on the testing tab with that
// test listed and loaded, with the loading errors a damaged test gives there.
#include "CloseUpComboBox.h"
#include "MainForm.h"
#include "MessageBox.h"
#include "PlatformErrors.h"
#include "TestFile.h"
#include "TextFile.h"

#include <QFileInfo>
#include <QTabWidget>

namespace {

constexpr int TestingTab = 4;

// The title the list shows: the first line, or the file's name when there is none to read.
QString listedTitle(const QString& path) {
    const QFileInfo info(path);
    if (info.isFile()) {
        try {
            textfile::LineCursor lines(textfile::readFileText(path).text);
            QStringView title;
            if (lines.next(title))
                return title.toString();
        } catch (const PlatformError&) {
            // Loading reports it.
        }
    }
    return info.fileName();
}

} // namespace

void TMainForm::openTestArgument(const QStringList& arguments) {
    if (arguments.size() < 2 || !arguments[1].endsWith(QStringLiteral(".tr"), Qt::CaseInsensitive))
        return;
    const QFileInfo file(arguments[1]);
    m_pageControl->setCurrentIndex(TestingTab);
    // Something that is there but no regular file (a FIFO would hold the start up) is not read.
    if (file.exists() && !file.isFile()) {
        platform::showErrorReport(
            EFOpenError(file.absoluteFilePath(), QString::fromUtf16(platformtext::AccessDenied)).message(),
            this);
        return;
    }
    // A file of the list keeps its entry, so that the run is the one the list would start.
    int entry = -1;
    const QString canonical = file.canonicalFilePath();
    for (int i = 0; i < m_testBox->count() && entry < 0 && !canonical.isEmpty(); ++i) {
        const QVariant data = m_testBox->itemData(i);
        if (data.typeId() != QMetaType::QString &&
            QFileInfo(quiz::testFilePath(m_testFolder, data.toInt())).canonicalFilePath() == canonical)
            entry = i;
    }
    if (entry < 0) {
        m_testBox->addItem(listedTitle(file.absoluteFilePath()), file.absoluteFilePath());
        entry = m_testBox->count() - 1;
    }
    m_testBox->setCurrentIndex(entry);
    TestBoxCloseUp();
}
