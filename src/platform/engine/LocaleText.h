#pragma once
// Date and time as the user's locale writes them: the short date format and the long time format,
// the way the program's users know them from the system clock (no time-zone name).
#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

namespace platform {

QString shortDateText(const QDate& date, const QLocale& locale = QLocale());
QString longTimeText(const QTime& time, const QLocale& locale = QLocale());

// The long time format used by longTimeText, for instance "H:mm:ss" on a Russian system.
QString longTimeFormat(const QLocale& locale = QLocale());

} // namespace platform
