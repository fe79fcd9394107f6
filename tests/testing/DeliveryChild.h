#pragma once
// A test program started again as `<program> --deliver <outbox> <folder>` delivers that outbox and
// ends: a second copy of the program for tests between processes and accounts.
#include "ClassFolder.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <optional>

// The child's exit code (0 when its one record arrived) when this process is such a child.
inline std::optional<int> runDeliveryChild(int argc, char** argv) {
    if (argc != 4 || QByteArray(argv[1]) != "--deliver")
        return std::nullopt;
    QCoreApplication app(argc, argv);
    const quiz::DeliveryReport r =
        quiz::deliverOutbox(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    return r.delivered == 1 && r.waiting == 0 ? 0 : 1;
}
