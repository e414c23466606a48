/*
 * Keeps name/value pairs twice. FList owns the items in first-seen order, and FHashMap points into
 * them for exact-name lookup, so the two must always change together. Loading decodes the bytes,
 * splits them into lines and feeds each line to ParseLine, which stores through SetProperty.
 * Saving rebuilds the text from FList and encodes it.
 */
#include "Properties.h"

#include "Errors.h"
#include "FileSaver.h"

#include <QFile>

TProperties::TProperties() = default;
TProperties::~TProperties() = default;

void TProperties::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ETolvekError(QStringLiteral("Cannot read %1: %2. Check that the file exists and is readable.")
                               .arg(path, file.errorString()));
    LoadFromStream(file);
}

void TProperties::LoadFromStream(QIODevice& stream) {
    const QString text = DecodeWithByteOrderMark(stream.readAll(), FDefaultEncoding);
    for (const QString& line : SplitTextLines(text))
        ParseLine(line);
}

void TProperties::ParseLine(const QString& line) {
    if (line.startsWith(u';')) return;
    // Only the first "=" splits the line, so "a=b=c" gives name "a" and value "b=c"; a name that
    // trims to nothing is dropped.
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) return; // no "=": an empty name, skipped like a blank line
    const QString name = TrimControls(line.left(equals));
    if (!name.isEmpty()) SetProperty(name, TrimControls(line.mid(equals + 1)));
}

QByteArray TProperties::ToBytes() const {
    QString text;
    for (const auto& item : FList)
        text += item->Name + u'=' + item->Value + QStringLiteral("\r\n");
    return EncodeText(text, FDefaultEncoding);
}

void TProperties::SaveToFile(const QString& path) const {
    SaveFileReplacing(path, ToBytes());
}

void TProperties::SaveToStream(QIODevice& stream) const {
    const QByteArray bytes = ToBytes();
    if (!stream.seek(0) || stream.write(bytes) != bytes.size())
        throw ETolvekError(
            QStringLiteral("Cannot write the properties: %1. Check the target's space and rights.")
                .arg(stream.errorString()));
}

QString TProperties::GetProperty(const QString& name, const QString& defaultValue) const {
    const TPropertyItem* item = FHashMap.value(name);
    return item ? item->Value : defaultValue;
}

void TProperties::SetProperty(const QString& name, const QString& value) {
    // The map holds raw pointers to heap items owned by FList's unique_ptrs, so they stay valid
    // when the vector grows.
    if (TPropertyItem* item = FHashMap.value(name)) {
        item->Value = value;
        return;
    }
    FList.push_back(std::make_unique<TPropertyItem>(TPropertyItem{name, value}));
    FHashMap.insert(name, FList.back().get());
}

void TProperties::RemoveProperty(const QString& name) {
    TPropertyItem* item = FHashMap.take(name);
    // A linear search of FList by pointer. For a name that is not present, take returns null and
    // both containers stay untouched.
    if (item) std::erase_if(FList, [item](const auto& entry) { return entry.get() == item; });
}

void TProperties::Clear() {
    FHashMap.clear();
    FList.clear();
}
