/*
 * Typed INI access built on a subclass's string storage: numbers, flags, floats and times are
 * converted to and from text through ReadString and WriteString. Sub-section queries filter
 * ReadSections by name prefix. File loading and saving pass through an in-memory buffer, so
 * subclasses only ever parse or write a stream.
 */
#include "CusIniFile.h"

#include "Errors.h"
#include "FileSaver.h"
#include "SystemUtils.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>

namespace {
// The regional long time format without its time-zone part, which times of day do not carry.
QString RegionalTimeFormat() {
    // For example, a format "HH:mm:ss t" becomes "HH:mm:ss" after every t is removed and the text
    // is trimmed.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(u't');
    return format.trimmed();
}
} // namespace

TCusIniFile::~TCusIniFile() = default;

int TCusIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    QString text = ReadString(section, key, QString());
    int base = 10;
    // The size check sends a bare "0x" to decimal parsing, which fails and gives the default.
    // "0x1F" and "$1F" both read as 31.
    if (text.size() > 2 && (text.startsWith(u"0x") || text.startsWith(u"0X"))) {
        text = text.mid(2);
        base = 16;
    } else if (text.startsWith(u'$')) {
        text = text.mid(1);
        base = 16;
    }
    bool ok = false;
    const int value = text.toInt(&ok, base);
    return ok ? value : defaultValue;
}

void TCusIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

bool TCusIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    // The default is passed as 1 or 0, so a missing key yields it unchanged.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TCusIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TCusIniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const {
    const QString text = ReadString(section, key, QString());
    try {
        // An empty text returns the default without calling TextToFloat.
        return text.isEmpty() ? defaultValue : TextToFloat(text);
    } catch (const EConvertError&) {
        return defaultValue;
    }
}

QTime TCusIniFile::ReadTime(const QString& section, const QString& key, QTime defaultValue) const {
    // An empty or unparsable text gives an invalid QTime and so the default.
    const QTime value = QLocale().toTime(ReadString(section, key, QString()), RegionalTimeFormat());
    return value.isValid() ? value : defaultValue;
}

void TCusIniFile::WriteFloat(const QString& section, const QString& key, double value) {
    WriteString(section, key, FloatToText(value));
}

void TCusIniFile::WriteTime(const QString& section, const QString& key, QTime value) {
    WriteString(section, key, QLocale().toString(value, RegionalTimeFormat()));
}

QStringList TCusIniFile::ReadSections(const QString& section) const {
    return GetSubSections(section, true, true);
}

QStringList TCusIniFile::ReadSubSections(const QString& section, bool recurse) const {
    return GetSubSections(section, recurse, false);
}

bool TCusIniFile::ValueExists(const QString& section, const QString& key) const {
    return ReadSection(section).contains(key, NameCaseSensitivity());
}

bool TCusIniFile::SectionExists(const QString& section) const {
    return !ReadSectionValues(section).isEmpty();
}

QStringList TCusIniFile::GetSubSections(const QString& section, bool recurse, bool includeAll) const {
    // With an empty section the prefix is empty and every section name qualifies; for section a,
    // the name a\b yields the rest b.
    const QString prefix = section.isEmpty() ? QString() : section + u'\\';
    QStringList result;
    for (const QString& name : ReadSections()) {
        // A name equal to the prefix itself has no rest and is skipped.
        if (!name.startsWith(prefix, NameCaseSensitivity()) || name.size() == prefix.size()) continue;
        const QString rest = name.mid(prefix.size());
        // Without recurse, a\b\c is dropped for section a, because its rest b\c holds another
        // level.
        if (!recurse && rest.contains(u'\\')) continue;
        const QString entry = includeAll ? name : rest;
        // Duplicates are dropped under the same case rule, so A\x and a\x give x only once when
        // comparison ignores case.
        if (!result.contains(entry, NameCaseSensitivity())) result.append(entry);
    }
    return result;
}

void TCusIniFile::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ETolvekError(QStringLiteral("Cannot read %1: %2. Check that the file exists and is readable.")
                               .arg(path, file.errorString()));
    QBuffer buffer;
    buffer.setData(file.readAll());
    buffer.open(QIODevice::ReadOnly);
    DoLoadFromStream(buffer);
}

void TCusIniFile::LoadFromStream(QIODevice& stream) {
    DoLoadFromStream(stream);
}

void TCusIniFile::SaveToFile(const QString& path) const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // When DoSaveToStream throws, SaveFileReplacing is never reached and the file on disk stays as
    // it was.
    DoSaveToStream(buffer);
    SaveFileReplacing(path, buffer.data());
}

void TCusIniFile::SaveToStream(QIODevice& stream) const {
    DoSaveToStream(stream);
}
