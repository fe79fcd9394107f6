#pragma once
// What the question-bank formats share: the questions fit for export, HTML's escapes and text,
// the decoding of a file's bytes, and filing a question read from a file as taken, noted or
// skipped. Internal to the format files; callers use QuestionExchange.h.
#include "QuestionExchange.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace quiz::exchange {

// An answer as the file gives it, its markup already gone.
struct Option {
    QString text;
    bool right = false;
};

// The questions with a right variant 1, 2 or 3, their texts made one-line; `left` (when given)
// receives the count of the others.
QList<Question> exportable(const QList<Question>& questions, int* left);

// "Вопрос <number>": the name an exported question carries.
QString questionName(int number);

QString htmlEscaped(const QString& text);

// Line breaks with the blanks around them become one blank.
QString joinLines(const QString& text);

// The visible text of an HTML fragment, as one line.
QString htmlToText(const QString& html);

// Lists a question as skipped with the reason.
void skip(ImportResult& result, int number, const QString& name, const QString& text, const QString& reason);

// A text of the file (markup and all) that shows a picture the test file cannot hold.
bool refersToPicture(QStringView raw);

// Takes a question from its options, cut to three or skipped, with the notes the teacher needs.
void takeOptions(ImportResult& result, int number, const QString& name, const QString& text,
                 const QList<Option>& options, const ImportOptions& importOptions, bool picture);

// Text of any bytes: a byte-order mark, else UTF-8 when valid, else Windows-1251.
QString decodeAny(const QByteArray& bytes);

// The last name of a category path ("$course$/Алгебра/Логика" gives "Логика"), one-line.
QString lastCategory(const QString& path);

// Throws ExchangeError when the file held no question at all.
void noQuestions(const ImportResult& result);

} // namespace quiz::exchange
