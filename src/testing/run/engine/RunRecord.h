#pragma once
// The class record of a finished run, as the session hands it to the class delivery.
#include "ClassRecord.h"
#include "TestRun.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace quiz {

// What a run keeps of its start: the test file, the SHA-256 of its bytes as they were read (empty
// when they could not be) and the time.
struct RunStart {
    QString testPath;
    QString sha256;
    QDateTime started;
};

// The record of `run` over the test titled `title`, ending at `finished`, for the student's six
// fields (none: nobody entered student data). It names the test file without its folder; its
// account and host are this computer's.
ClassRecord runRecord(const RunStart& start, const QString& title, const TestRun& run,
                      const std::optional<std::array<QString, 6>>& student, const QDateTime& finished);

} // namespace quiz
