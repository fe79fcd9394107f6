// Any bytes as a class record, a class list and a spreadsheet cell: the readers refuse or read,
// never crash; a record read is written back to bytes that read the same; no cell written from
// what was read begins like a formula or holds a control character; the quick reading of records
// reads and refuses just what the general JSON reader does.
#include "ClassFolder.h"
#include "ClassRoster.h"

#include <cstdlib>

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

// Each cell of the table as a spreadsheet reads it: quoted cells may hold ';' and doubled quotes.
void checkCells(const QByteArray& csv) {
    const QString text = QString::fromUtf8(csv.mid(3));
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted && c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
            cell += c;
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && (c == u';' || c == u'\r' || c == u'\n')) {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    require(!quoted);
    for (const QString& value : cells) {
        require(value.isEmpty() || !QStringView(u"=+-@").contains(value.front()));
        for (const QChar c : value)
            require(c.unicode() >= 0x20 && c.unicode() != 0x202E);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The quick way of reading records reads and refuses what the general reader does.
    const auto read = [&bytes](quiz::ClassRecord (*reader)(const QByteArray&)) -> QByteArray {
        try {
            const quiz::ClassRecord r = reader(bytes);
            QByteArray out = quiz::recordToJson(r);
            for (const QDateTime& t : {r.started, r.finished, r.delivered})
                out += QByteArray::number(int(t.timeSpec())) + '/' + QByteArray::number(t.offsetFromUtc());
            return out;
        } catch (const quiz::RecordError& e) {
            return "refused: " + e.reason.toUtf8();
        }
    };
    require(read(quiz::recordFromJson) == read(quiz::recordFromJsonFully));
    try {
        const quiz::ClassRecord record = quiz::recordFromJson(bytes);
        require(quiz::recordToJson(quiz::recordFromJson(quiz::recordToJson(record))) ==
                quiz::recordToJson(record));
        checkCells(quiz::classCsv({record}));
    } catch (const quiz::RecordError&) {
    }
    try {
        const QList<quiz::RosterStudent> roster = quiz::parseRoster(bytes);
        const QList<quiz::RosterStudent> again = quiz::parseRoster(quiz::rosterCsv(roster));
        require(again.size() <= roster.size());
    } catch (const quiz::RecordError&) {
    }
    quiz::ClassRecord cell;
    cell.student[quiz::Surname] = QString::fromUtf8(bytes);
    cell.account = QString::fromLatin1(bytes);
    checkCells(quiz::classCsv({cell}));
    return 0;
}
