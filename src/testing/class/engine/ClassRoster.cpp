/*
 * Turns a class list's bytes into RosterStudent rows, writes such a list back as CSV, and finds
 * the listed students who have no record. Parsing runs in this order: decode picks the text
 * encoding, separatorOf chooses the separator from the first line, rowsOf splits the text into
 * quoted rows, and parseRoster maps headings to columns through fieldOf. readRoster limits the
 * file's size before parsing. missingStudents compares students to records through folded keys,
 * applied on both sides.
 */
#include "ClassRoster.h"

#include "RegularFile.h"

#include <QSet>
#include <QStringDecoder>

#include <array>

namespace quiz {
namespace {

[[noreturn]] void refuse(const QString& reason) {
    throw RecordError(reason);
}

// A BOM settles the encoding as UTF-8. Without one, the whole text is tried as UTF-8, and any
// invalid sequence sends all of it to Windows-1251, so one file never mixes the two.
QString decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder ansi("windows-1251");
    return ansi.decode(bytes);
}

// The separator of the first line: the more frequent of ';' and ',' outside quotes.
QChar separatorOf(QStringView text) {
    // Only the heading line counts, because counting stops at the first line break outside quotes.
    int semicolons = 0, commas = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted)
            semicolons += c == u';', commas += c == u',';
    }
    // A tie goes to ';', including a line with neither: "Фамилия;Имя,Отчество" gives 1 and 1, so
    // the result is ';'.
    return semicolons >= commas ? u';' : u',';
}

// RFC 4180 rows: quoted fields may hold separators, quotes doubled and line breaks.
QList<QStringList> rowsOf(QStringView text, QChar separator) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // `any` records that the row has seen a quote, a separator or text. A blank line is dropped,
    // but a line of only "" or only separators still makes a row.
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, "" adds one quote and skips the second, a lone quote ends quoting,
            // and line breaks stay in the field.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += u'"', ++i;
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            // A quote opens quoting even in the middle of a field, so ab"c;d" reads as the single
            // field abc;d.
            quoted = any = true;
        } else if (c == separator) {
            row << field;
            field.clear();
            any = true;
        } else if (c == u'\n' || c == u'\r') {
            // CR LF ends one row; a lone CR or LF also ends a row.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            if (any || !field.isEmpty())
                rows << (row << field);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // Keeps a last row that has no line break after it.
    if (any || !field.isEmpty())
        rows << (row << field);
    return rows;
}

enum Field {
    SurnameColumn,
    GivenColumn,
    PatronymicColumn,
    GroupColumn,
    AccountColumn,
    FullNameColumn,
    FieldCount
};

int fieldOf(const QString& heading) {
    // Headings are matched trimmed and lower-cased; the first list that contains the heading wins.
    static const std::array<QStringList, FieldCount> names = {
        QStringList{"фамилия", "surname", "last name", "lastname"},
        QStringList{"имя", "first name", "firstname"},
        QStringList{"отчество", "middle name", "middlename"},
        QStringList{"группа", "группы", "group", "groups"},
        QStringList{"учетная запись", "учётная запись", "логин", "username", "user name", "имя пользователя"},
        QStringList{"фио", "full name", "fullname", "полное имя"}};
    const QString key = heading.trimmed().toLower();
    for (int f = 0; f < FieldCount; ++f)
        if (names[size_t(f)].contains(key))
            return f;
    return -1;
}

// Case folding turns Ё into ё before the replace, so "Ёлкин" and "елкин" give the same key.
QString folded(const QString& text) {
    QString s = text.simplified().toCaseFolded();
    s.replace(u'ё', u'е');
    return s;
}

} // namespace

QList<RosterStudent> parseRoster(const QByteArray& bytes) {
    const QString text = decode(bytes);
    const QList<QStringList> rows = rowsOf(text, separatorOf(text));
    if (rows.isEmpty())
        refuse(QStringLiteral("файл пуст"));
    std::array<int, FieldCount> column;
    column.fill(-1);
    // When two columns carry the same heading, only the first one is used.
    for (int c = 0; c < rows[0].size(); ++c)
        if (const int f = fieldOf(rows[0][c]); f >= 0 && column[size_t(f)] < 0)
            column[size_t(f)] = c;
    if (column[SurnameColumn] < 0 && column[FullNameColumn] < 0)
        refuse(QStringLiteral("нет столбца «Фамилия» или «ФИО»"));
    QList<RosterStudent> students;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        const auto at = [&](Field f) {
            return column[size_t(f)] >= 0 ? row.value(column[size_t(f)]).trimmed() : QString();
        };
        RosterStudent s{at(SurnameColumn), at(GivenColumn), at(PatronymicColumn), at(GroupColumn),
                        at(AccountColumn)};
        // A full name replaces all three name parts. "Иванов Иван Петрович Оглы" gives Иванов,
        // Иван and "Петрович Оглы".
        if (s.surname.isEmpty() && column[FullNameColumn] >= 0) {
            const QStringList parts = at(FullNameColumn).split(u' ', Qt::SkipEmptyParts);
            s.surname = parts.value(0);
            s.givenName = parts.value(1);
            s.patronymic = parts.mid(2).join(u' ');
        }
        // A platform lists several groups as "a, b": the first is the student's.
        s.group = s.group.section(u',', 0, 0).trimmed();
        if (!s.surname.isEmpty() || !s.account.isEmpty())
            students << s;
    }
    return students;
}

QList<RosterStudent> readRoster(const QString& path) {
    QFile file;
    try {
        platform::openRegularFile(file, path);
    } catch (const std::exception& e) {
        refuse(QString::fromLocal8Bit(e.what()));
    }
    // The read is capped as well, so bytes added after the size check are not taken.
    if (file.size() > MaxRosterBytes)
        refuse(QStringLiteral("слишком большой файл"));
    return parseRoster(file.read(MaxRosterBytes));
}

QByteArray rosterCsv(const QList<RosterStudent>& students) {
    // Line breaks are removed so a value stays on its row. Commas are left unquoted: the heading
    // has four ';' and no ',', so a re-read picks ';'.
    const auto field = [](QString s) {
        s.remove(u'\r').remove(u'\n');
        if (!s.contains(u';') && !s.contains(u'"'))
            return s;
        return u'"' + s.replace(u'"', QStringLiteral("\"\"")) + u'"';
    };
    QStringList lines{QStringLiteral("Фамилия;Имя;Отчество;Группа;Учетная запись")};
    for (const RosterStudent& s : students)
        lines << QStringList{field(s.surname), field(s.givenName), field(s.patronymic), field(s.group),
                             field(s.account)}
                     .join(u';');
    // The BOM sends decode straight down its UTF-8 path.
    return "\xEF\xBB\xBF" + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

QList<RosterStudent> missingStudents(const QList<RosterStudent>& roster, qsizetype count,
                                     const std::function<const ClassRecord&(qsizetype)>& record) {
    QSet<QString> accounts, names, namesInGroups;
    for (qsizetype i = 0; i < count; ++i) {
        const ClassRecord& r = record(i);
        accounts.insert(folded(r.account));
        const QString name = folded(r.student[quiz::Surname]) + u'\n' + folded(r.student[quiz::GivenName]);
        names.insert(name);
        namesInGroups.insert(name + u'\n' + folded(r.student[quiz::Group]));
    }
    QList<RosterStudent> missing;
    for (const RosterStudent& s : roster) {
        const QString name = folded(s.surname) + u'\n' + folded(s.givenName);
        // The account decides when the list gives one. Otherwise the surname and name decide, with
        // the group added when the list has one. For example, "Пётр Петров", group "ИВТ-1",
        // matches a record with "петров петр" and group "ивт-1".
        const bool ran = !s.account.isEmpty() ? accounts.contains(folded(s.account))
                         : s.group.isEmpty()  ? names.contains(name)
                                              : namesInGroups.contains(name + u'\n' + folded(s.group));
        if (!ran)
            missing << s;
    }
    return missing;
}

} // namespace quiz
