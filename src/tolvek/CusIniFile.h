#pragma once

#include <QString>
#include <QStringList>
#include <QTime>

class QIODevice;

// Sectioned INI text ("[section]" lines followed by "key=value" lines). A backslash in a section name
// separates levels: a section named a\b lies below the section a. The storage is left to subclasses.
class TCusIniFile {
public:
    virtual ~TCusIniFile();

    virtual QString ReadString(const QString& section, const QString& key,
                               const QString& defaultValue) const = 0;
    virtual void WriteString(const QString& section, const QString& key, const QString& value) = 0;
    // Decimal, or hexadecimal after "$" or "0x"; an unreadable text gives the default.
    virtual int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    virtual void WriteInteger(const QString& section, const QString& key, int value);
    // Any integer other than 0 is true; written as "1" or "0".
    virtual bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    virtual void WriteBool(const QString& section, const QString& key, bool value);
    // Decimal text with "." whatever the regional settings say.
    virtual double ReadFloat(const QString& section, const QString& key, double defaultValue) const;
    // Time text in the user's regional format.
    virtual QTime ReadTime(const QString& section, const QString& key, QTime defaultValue) const;
    virtual void WriteFloat(const QString& section, const QString& key, double value);
    virtual void WriteTime(const QString& section, const QString& key, QTime value);
    // The keys of the section in order.
    virtual QStringList ReadSection(const QString& section) const = 0;
    // Every section name in order.
    virtual QStringList ReadSections() const = 0;
    // The full names of every section below the section, at any depth.
    virtual QStringList ReadSections(const QString& section) const;
    // The names of the sections below the section, relative to it; without recurse only the next level.
    virtual QStringList ReadSubSections(const QString& section, bool recurse = false) const;
    // The section's lines.
    virtual QStringList ReadSectionValues(const QString& section) const = 0;
    virtual void EraseSection(const QString& section) = 0;
    virtual void DeleteKey(const QString& section, const QString& key) = 0;
    virtual bool ValueExists(const QString& section, const QString& key) const;

    // The section exists and holds at least one line.
    bool SectionExists(const QString& section) const;
    // Load and save throw ETolvekError when the file or stream cannot be read or written. Saving a file
    // replaces it through a temporary file.
    void LoadFromFile(const QString& path);
    void LoadFromStream(QIODevice& stream);
    void SaveToFile(const QString& path) const;
    void SaveToStream(QIODevice& stream) const;

protected:
    // Names of the sections below the section (every section when it is empty); includeAll gives full
    // names instead of names relative to the section.
    virtual QStringList GetSubSections(const QString& section, bool recurse, bool includeAll) const;
    virtual void DoSaveToStream(QIODevice& stream) const = 0;
    virtual void DoLoadFromStream(QIODevice& stream) = 0;
    // How section names are compared when looking for sub-sections.
    virtual Qt::CaseSensitivity NameCaseSensitivity() const { return Qt::CaseInsensitive; }
};
