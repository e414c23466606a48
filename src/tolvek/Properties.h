#pragma once

#include "TextUtils.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;

// A flat file of "name=value" lines. Names are compared exactly and keep the order in which they were
// first seen; lines whose very first character is ";" are comments.
class TProperties {
public:
    struct TPropertyItem {
        QString Name;
        QString Value;
    };

    TProperties();
    ~TProperties();
    TProperties(const TProperties&) = delete;
    TProperties& operator=(const TProperties&) = delete;

    // Loading keeps the present items; loaded names overwrite their values. Missing files and read
    // failures throw ETolvekError.
    void LoadFromFile(const QString& path);
    // Reads from the stream's current position; a byte-order mark selects the encoding, otherwise
    // DefaultEncoding is used.
    void LoadFromStream(QIODevice& stream);
    // Replaces the file (through a temporary file); throws ETolvekError on failure.
    void SaveToFile(const QString& path) const;
    // Writes every item as name, "=", value and CR LF from position 0, in DefaultEncoding without a
    // byte-order mark.
    void SaveToStream(QIODevice& stream) const;

    QString GetProperty(const QString& name, const QString& defaultValue = QString()) const;
    // Changes the value of a known name in place, or appends a new item.
    void SetProperty(const QString& name, const QString& value);
    void RemoveProperty(const QString& name);
    void Clear();

    int Count() const { return static_cast<int>(FList.size()); }
    // The items in order, 0 <= index < Count().
    const TPropertyItem& Item(int index) const { return *FList.at(index); }

    TTextEncoding DefaultEncoding() const { return FDefaultEncoding; }
    void SetDefaultEncoding(TTextEncoding encoding) { FDefaultEncoding = encoding; }

private:
    void ParseLine(const QString& line);
    QByteArray ToBytes() const;

    QHash<QString, TPropertyItem*> FHashMap;
    std::vector<std::unique_ptr<TPropertyItem>> FList;
    TTextEncoding FDefaultEncoding = TTextEncoding::Utf8;
};
