#pragma once
// The end of a run as the session does it: the result line is written off the caller's thread.
// Waits, boundedly, for the write to end and returns its error text, empty when it was written.
#include "TestingSession.h"

#include <QTest>
#include <optional>

inline QString finishRun(quiz::TestingSession& session, const QString& title, int rightAnswers) {
    std::optional<quiz::LogOutcome> got;
    const auto c = QObject::connect(&session, &quiz::TestingSession::resultLogged,
                                    [&](const quiz::LogOutcome& o) { got = o; });
    session.logResult(title, rightAnswers);
    const bool ended = QTest::qWaitFor([&] { return got.has_value(); }, 15000);
    QObject::disconnect(c);
    return ended ? got->error : QStringLiteral("the write did not end");
}
