#pragma once
// A test program started again as `<program> --deliver <outbox> <folder>` delivers that outbox and
// ends; as `<program> --keep <outbox> <record file>` it keeps that record in the outbox: a second
// copy of the program for tests between processes and accounts.
#include "ClassFolder.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <optional>

// The child's exit code (0 when its one record arrived, or was kept) when this process is such a
// child.
inline std::optional<int> runDeliveryChild(int argc, char** argv) {
    if (argc != 4 || (QByteArray(argv[1]) != "--deliver" && QByteArray(argv[1]) != "--keep"))
        return std::nullopt;
    QCoreApplication app(argc, argv);
    const QString outbox = QString::fromLocal8Bit(argv[2]), other = QString::fromLocal8Bit(argv[3]);
    if (QByteArray(argv[1]) == "--keep") {
        QFile file(other);
        try {
            if (!file.open(QIODevice::ReadOnly))
                return 1;
            quiz::keepRecord(outbox, quiz::recordFromJson(file.readAll()));
            return 0;
        } catch (...) {
            return 1;
        }
    }
    const quiz::DeliveryReport r = quiz::deliverOutbox(outbox, other);
    return r.delivered == 1 && r.waiting == 0 ? 0 : 1;
}
