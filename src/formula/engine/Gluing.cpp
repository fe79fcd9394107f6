// One gluing pass of the prime-implicant finder. Equal lines never glue, so the lines are
// compared as distinct texts, each remembering the highest index at which it stands.
#include "FormulaEngine.h"

#include <QHash>

#include <algorithm>

namespace formula {
namespace {

// Number of differing positions of two equal-length strings, counting no further than 2.
int differencesUpToTwo(const QString& a, const QString& b) {
    int d = 0;
    for (qsizetype i = 0; i < a.size() && d < 2; ++i)
        d += a[i] != b[i];
    return d;
}

QString glued(const QString& line, const QString& partner) {
    QString g = line;
    for (qsizetype i = 0; i < g.size(); ++i)
        if (g[i] != partner[i]) {
            g[i] = QLatin1Char('-');
            break;
        }
    return g;
}

} // namespace

int CountDifferences(const QString& first, const QString& second) {
    if (first.size() != second.size())
        return 2;
    int d = 0;
    for (qsizetype i = 0; i < first.size(); ++i)
        d += first[i] != second[i];
    return d;
}

QStringList GlueOnce(const QStringList& lines) {
    // Distinct texts with their highest index, the most recent first: the first partner met in
    // that order is the partner of the highest index.
    QHash<QString, qsizetype> lastIndex;
    for (qsizetype i = 0; i < lines.size(); ++i)
        lastIndex[lines[i]] = i;
    std::vector<std::pair<qsizetype, QString>> distinct;
    distinct.reserve(size_t(lastIndex.size()));
    for (auto it = lastIndex.cbegin(); it != lastIndex.cend(); ++it)
        distinct.emplace_back(it.value(), it.key());
    std::sort(distinct.begin(), distinct.end(), [](const auto& x, const auto& y) { return x.first > y.first; });

    QHash<QString, QString> result;
    for (const auto& [index, text] : distinct) {
        QString out = text;
        for (const auto& [otherIndex, other] : distinct)
            if (other.size() == text.size() && otherIndex != index && differencesUpToTwo(text, other) == 1) {
                out = glued(text, other);
                break;
            }
        result.insert(text, out);
    }
    QStringList output;
    output.reserve(lines.size());
    for (const QString& line : lines)
        output.append(result.value(line));
    return output;
}

} // namespace formula
