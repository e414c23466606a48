/*
 * Holds an INI file in memory as a vector of sections, each a name plus its raw "key=value" lines.
 * A hash index maps each section name (lower-cased unless case-sensitive) to the position of the
 * first section with that name. Keys are found by scanning a section's lines and comparing the
 * text before the first '='. Loading detects a byte order mark, decodes the bytes, splits them
 * into lines and parses them through SetStrings. Saving joins GetStrings with CRLF behind the
 * encoding's mark. Any change to the section vector or to case sensitivity must be followed by an
 * index update.
 */
#include "MemoryIniFile.h"

#include "Errors.h"

#include <QIODevice>

QString TMemoryIniFile::LookupName(const QString& name) const {
    return FCaseSensitive ? name : name.toLower();
}

Qt::CaseSensitivity TMemoryIniFile::NameCaseSensitivity() const {
    return FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

void TMemoryIniFile::IndexSection(size_t index) {
    const QString name = LookupName(FSections[index].Name);
    if (!FIndex.contains(name)) // the first section of a name wins
        FIndex.insert(name, index);
}

void TMemoryIniFile::RebuildIndex() {
    FIndex.clear();
    for (size_t i = 0; i < FSections.size(); ++i)
        IndexSection(i);
}

const TMemoryIniFile::TSection* TMemoryIniFile::FindSection(const QString& name) const {
    const auto it = FIndex.constFind(LookupName(name));
    // The pointer refers into FSections and is valid only until the vector next changes.
    return it == FIndex.constEnd() ? nullptr : &FSections[*it];
}

TMemoryIniFile::TSection* TMemoryIniFile::FindSection(const QString& name) {
    // Reuses the const lookup; the object itself is not const, so casting the constness away is
    // allowed.
    return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

qsizetype TMemoryIniFile::FindKey(const TSection& section, const QString& key, Qt::CaseSensitivity cs) {
    for (qsizetype i = 0; i < section.Lines.size(); ++i) {
        const QString& line = section.Lines[i];
        const qsizetype equals = line.indexOf(u'=');
        // A line without '=' never matches. With case-insensitive names, the key "port" matches
        // the line "Port=80".
        if (equals >= 0 && QStringView(line).left(equals).compare(key, cs) == 0) return i;
    }
    return -1;
}

QString TMemoryIniFile::ReadString(const QString& section, const QString& key,
                                   const QString& defaultValue) const {
    const TSection* found = FindSection(section);
    const qsizetype index = found ? FindKey(*found, key, NameCaseSensitivity()) : -1;
    if (index < 0) return defaultValue;
    const QString& line = found->Lines[index];
    // The value is everything after the first '=', so "a=b=c" gives "b=c".
    return line.mid(line.indexOf(u'=') + 1);
}

void TMemoryIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    TSection* found = FindSection(section);
    if (!found) {
        // A new section goes to the end and is indexed at once, before the pointer to it is taken.
        FSections.push_back({section, {}});
        IndexSection(FSections.size() - 1);
        found = &FSections.back();
    }
    const QString line = key + u'=' + value;
    const qsizetype index = FindKey(*found, key, NameCaseSensitivity());
    // Replacing the line in place keeps the key's position. When a key appears more than once,
    // only the first occurrence changes.
    if (index >= 0)
        found->Lines[index] = line;
    else
        found->Lines.append(line);
}

QStringList TMemoryIniFile::ReadSection(const QString& section) const {
    QStringList keys;
    if (const TSection* found = FindSection(section)) {
        for (const QString& line : found->Lines) {
            const qsizetype equals = line.indexOf(u'=');
            // Lines with no '=' or with an empty key are skipped.
            if (equals > 0) keys.append(line.left(equals));
        }
    }
    return keys;
}

QStringList TMemoryIniFile::ReadSections() const {
    QStringList names;
    for (const TSection& section : FSections)
        names.append(section.Name);
    return names;
}

QStringList TMemoryIniFile::ReadSectionValues(const QString& section) const {
    const TSection* found = FindSection(section);
    return found ? found->Lines : QStringList();
}

void TMemoryIniFile::EraseSection(const QString& section) {
    const auto it = FIndex.constFind(LookupName(section));
    if (it == FIndex.constEnd()) return;
    // Only the first section of that name is erased. A later section with the same name becomes
    // the indexed one after the rebuild.
    FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(*it));
    // Erasing shifts the positions of later sections, so the whole index is rebuilt.
    RebuildIndex();
}

void TMemoryIniFile::DeleteKey(const QString& section, const QString& key) {
    if (TSection* found = FindSection(section)) {
        const qsizetype index = FindKey(*found, key, NameCaseSensitivity());
        if (index >= 0) found->Lines.removeAt(index);
    }
}

bool TMemoryIniFile::ValueExists(const QString& section, const QString& key) const {
    const TSection* found = FindSection(section);
    return found && FindKey(*found, key, NameCaseSensitivity()) >= 0;
}

void TMemoryIniFile::Clear() {
    FSections.clear();
    FIndex.clear();
}

void TMemoryIniFile::SetCaseSensitive(bool value) {
    FCaseSensitive = value;
    // The index keys depend on case sensitivity, so they are rebuilt. Going case-insensitive makes
    // "A" and "a" resolve to the first of them.
    RebuildIndex();
}

QStringList TMemoryIniFile::GetStrings() const {
    QStringList lines;
    for (const TSection& section : FSections) {
        // Each section is followed by an empty line. Comment lines are not kept, because
        // SetStrings drops them.
        lines.append(u'[' + section.Name + u']');
        lines.append(section.Lines);
        lines.append(QString());
    }
    return lines;
}

void TMemoryIniFile::SetStrings(const QStringList& lines) {
    Clear();
    TSection* current = nullptr;
    for (const QString& raw : lines) {
        const QString line = TrimControls(raw);
        // Blank lines and lines starting with ';' are dropped.
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            FSections.push_back({TrimControls(line.mid(1, line.size() - 2)), {}});
            IndexSection(FSections.size() - 1);
            current = &FSections.back();
        } else if (current) {
            const qsizetype equals = line.indexOf(u'=');
            // A line without '=' is kept as it is; otherwise both sides are trimmed separately, so
            // " a = b " becomes "a=b".
            current->Lines.append(equals < 0 ? line
                                             : TrimControls(line.left(equals)) + u'=' +
                                                   TrimControls(line.mid(equals + 1)));
        }
    }
}

void TMemoryIniFile::DoLoadFromStream(QIODevice& stream) {
    const QByteArray bytes = stream.readAll();
    TTextEncoding detected = TTextEncoding::Ansi;
    int markLength = 0;
    const bool hasMark = DetectByteOrderMark(bytes, detected, markLength);
    // When no encoding is set, the detected one is kept for later saves; without a mark, that is
    // Ansi. When an encoding is set and the file starts with a different mark, the mark's bytes
    // are decoded as content.
    if (!FEncoding)
        FEncoding = detected;
    else if (!hasMark || detected != *FEncoding)
        markLength = 0; // only the set encoding's own mark is skipped
    SetStrings(SplitTextLines(DecodeText(bytes.mid(markLength), *FEncoding)));
}

void TMemoryIniFile::DoSaveToStream(QIODevice& stream) const {
    // Saves as Ansi when no encoding was ever set or loaded.
    const TTextEncoding encoding = FEncoding.value_or(TTextEncoding::Ansi);
    QString text;
    for (const QString& line : GetStrings())
        text += line + QStringLiteral("\r\n");
    const QByteArray bytes = ByteOrderMark(encoding) + EncodeText(text, encoding);
    if (stream.write(bytes) != bytes.size())
        throw ETolvekError(
            QStringLiteral("Cannot write the INI content: %1. Check the target's space and rights.")
                .arg(stream.errorString()));
}
