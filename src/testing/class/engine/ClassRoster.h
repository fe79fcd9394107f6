#pragma once
// A class list the teacher imports: who should take the tests. Read from a spreadsheet's CSV
// (UTF-8 or Windows-1251, ';' or ',' between fields) or a learning platform's participants export,
// its columns found by their headings.
#include "ClassRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace quiz {

struct RosterStudent {
    QString surname, givenName, patronymic, group;
    QString account; // empty when the list does not give it
};

// The largest class list read.
inline constexpr qint64 MaxRosterBytes = 8 << 20;

// Reads a class list. Headings, in any letter case: "Фамилия"/"Surname"/"Last name",
// "Имя"/"First name", "Отчество"/"Middle name", "Группа"/"Группы"/"Group"/"Groups",
// "Учетная запись"/"Логин"/"Username"; "ФИО"/"Full name" stands for surname, name and patronymic.
// Rows without a surname and an account are skipped. Throws RecordError (the reason in Russian)
// when no heading names a surname or a full name.
QList<RosterStudent> parseRoster(const QByteArray& bytes);

// Reads the list from a file (a regular file, opened without blocking). Throws RecordError.
QList<RosterStudent> readRoster(const QString& path);

// The list as this program keeps it: UTF-8 CSV with the headings parseRoster reads.
QByteArray rosterCsv(const QList<RosterStudent>& students);

// The students of the list without a run among `count` records picked by position. A run is a
// student's by account when the list gives one, else by surname and name (letter case and "ё"
// aside) and, when the list gives one, group.
QList<RosterStudent> missingStudents(const QList<RosterStudent>& roster, qsizetype count,
                                     const std::function<const ClassRecord&(qsizetype)>& record);

} // namespace quiz
