#include "LocaleText.h"

#include <QRegularExpression>

namespace platform {

QString shortDateText(const QDate& date, const QLocale& locale) {
    return locale.toString(date, QLocale::ShortFormat);
}

QString longTimeFormat(const QLocale& locale) {
    // Windows writes the Russian hour without a leading zero (9:05:07); Qt's locale data has
    // "HH", which the users would not recognise from their clock.
    if (locale.language() == QLocale::Russian)
        return QStringLiteral("H:mm:ss");
    // Qt's long format names the time zone ("t"); the system clock shows none.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("\\s*t+")))
        .remove(QRegularExpression(QStringLiteral("\\(\\)")));
    return format.trimmed();
}

QString longTimeText(const QTime& time, const QLocale& locale) {
    return locale.toString(time, longTimeFormat(locale));
}

} // namespace platform
