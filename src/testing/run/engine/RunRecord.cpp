/*
 * Builds the class record of a finished run from its start data, the test title, the run's answers
 * and the optional six student fields, adding this account's name and host. For each position in
 * the run's order it stores the question index, the chosen answer and the right answer.
 */
#include "RunRecord.h"

#include "UserName.h"

#include <QFileInfo>
#include <QSysInfo>

namespace quiz {
ClassRecord runRecord(const RunStart& start, const QString& title, const TestRun& run,
                      const std::optional<std::array<QString, 6>>& student, const QDateTime& finished) {
    ClassRecord r;
    r.id = newRecordId();
    r.version = QStringLiteral(BROVINTA_RECORD_VERSION);
    r.testTitle = title;
    r.testFile = QFileInfo(start.testPath).fileName();
    r.testSha256 = start.sha256;
    if (student) {
        r.student = *student;
        r.studentNamed = true;
    }
    r.account = platform::userName();
    r.host = QSysInfo::machineHostName();
    r.finished = finished;
    // An invalid start time falls back to the finish time.
    r.started = start.started.isValid() ? start.started : finished;
    r.questionCount = run.questionCount();
    r.rightCount = run.rightCount();
    for (int i = 0; i < run.order().size(); ++i) {
        const int index = run.order()[i];
        // A position with no chosen answer records 0; the right answer comes from the test by
        // question index.
        r.answers << RecordAnswer{index, i < run.chosen().size() ? run.chosen()[i] : 0,
                                  int(run.test().questions.at(index).right)};
    }
    return r;
}

} // namespace quiz
