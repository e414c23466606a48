#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text encodings of the settings and message files. Ansi is the system's code page: UTF-8 without a
// byte-order mark outside Windows.
enum class TTextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The encoding announced by a byte-order mark at the start of the bytes (UTF-8, UTF-16 LE or BE) and
// the mark's length; false when there is none.
bool DetectByteOrderMark(const QByteArray& bytes, TTextEncoding& encoding, int& markLength);
// The byte-order mark written before text in that encoding (empty for Ansi).
QByteArray ByteOrderMark(TTextEncoding encoding);
// Bytes (without their mark) to text and back.
QString DecodeText(const QByteArray& bytes, TTextEncoding encoding);
QByteArray EncodeText(const QString& text, TTextEncoding encoding);
// Bytes to text: a byte-order mark selects the encoding, otherwise the given one is used.
QString DecodeWithByteOrderMark(const QByteArray& bytes, TTextEncoding fallback);

// The text's lines, split at CR LF, LF or CR; a final line break does not start another line.
QStringList SplitTextLines(const QString& text);
// The text without the characters of code 32 or below at both ends.
QString TrimControls(const QString& text);
