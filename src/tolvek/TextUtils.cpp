/*
 * Converts between bytes and text for the program's encodings. It maps each encoding to a Qt
 * converter, finds and writes byte-order marks, and decodes bytes that follow a mark. It also
 * splits text into lines and trims low control characters from both ends.
 */
#include "TextUtils.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {
QStringConverter::Encoding ConverterEncoding(TTextEncoding encoding) {
    switch (encoding) {
    case TTextEncoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case TTextEncoding::Utf16BE:
        return QStringConverter::Utf16BE;
    case TTextEncoding::Utf8:
        return QStringConverter::Utf8;
    case TTextEncoding::Ansi:
        break;
    }
#ifdef Q_OS_WIN
    return QStringConverter::System;
#else
    return QStringConverter::Utf8;
#endif
}
} // namespace

bool DetectByteOrderMark(const QByteArray& bytes, TTextEncoding& encoding, int& markLength) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = TTextEncoding::Utf8;
        markLength = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = TTextEncoding::Utf16LE;
        markLength = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = TTextEncoding::Utf16BE;
        markLength = 2;
    } else {
        return false;
    }
    return true;
}

QByteArray ByteOrderMark(TTextEncoding encoding) {
    switch (encoding) {
    case TTextEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF");
    case TTextEncoding::Utf16LE:
        return QByteArray("\xFF\xFE");
    case TTextEncoding::Utf16BE:
        return QByteArray("\xFE\xFF");
    case TTextEncoding::Ansi:
        break;
    }
    return {};
}

QString DecodeText(const QByteArray& bytes, TTextEncoding encoding) {
    // Stateless: each call decodes its bytes alone, with nothing carried over between calls.
    QStringDecoder decoder(ConverterEncoding(encoding), QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QByteArray EncodeText(const QString& text, TTextEncoding encoding) {
    QStringEncoder encoder(ConverterEncoding(encoding), QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

QString DecodeWithByteOrderMark(const QByteArray& bytes, TTextEncoding fallback) {
    TTextEncoding encoding = fallback;
    int markLength = 0;
    // When no mark is found, the encoding and length keep their initial values, so the fallback
    // and a zero offset apply.
    DetectByteOrderMark(bytes, encoding, markLength);
    return DecodeText(bytes.mid(markLength), encoding);
}

QStringList SplitTextLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    // Example: "a\r\nb\n\nc" gives "a", "b", "" and "c". The CR LF pair counts as one break, while
    // two LFs leave an empty line between them.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    // Only text after the last break becomes a line, so "a\n" gives just "a" and an empty text
    // gives no lines.
    if (start < text.size()) lines.append(text.mid(start));
    return lines;
}

QString TrimControls(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    // Compares UTF-16 code units, so spaces and controls up to code 32 are removed but other
    // Unicode spaces stay.
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}
