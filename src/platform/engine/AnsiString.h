#pragma once
// Single-byte strings in the Windows-1251 (Cyrillic) code page, as the formula tools and the
// calculator keep their texts: at most 255 characters, a character the code page lacks becomes '?'.
#include <QByteArray>
#include <QString>

namespace ansi {

constexpr int ShortStringMax = 255;

// Unicode -> Windows-1251. Each character the code page cannot hold becomes '?'; when
// `lossy` is given it reports whether that happened.
QByteArray fromUnicode(const QString& text, bool* lossy = nullptr);

// Windows-1251 -> Unicode. Every byte has a meaning, so this never fails.
QString toUnicode(const QByteArray& bytes);

// The 255-character single-byte string: converted, then cut after 255 bytes.
QByteArray toShortString(const QString& text, bool* lossy = nullptr);

// Round trip through the code page and the cut: what the program sees of a typed text.
QString shortStringOf(const QString& text);

} // namespace ansi
