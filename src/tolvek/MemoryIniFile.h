#pragma once

#include "CusIniFile.h"
#include "TextUtils.h"

#include <QHash>
#include <optional>
#include <vector>

// INI content held in memory, loaded from and saved to streams or files. Section names and keys are
// compared without regard to letter case unless CaseSensitive is set. When a file holds a section
// twice, reading and writing use the first one.
class TMemoryIniFile : public TCusIniFile {
public:
    TMemoryIniFile() = default;
    explicit TMemoryIniFile(TTextEncoding encoding) : FEncoding(encoding) {}

    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) const override;
    void WriteString(const QString& section, const QString& key, const QString& value) override;
    QStringList ReadSection(const QString& section) const override;
    QStringList ReadSections() const override;
    using TCusIniFile::ReadSections;
    QStringList ReadSectionValues(const QString& section) const override;
    void EraseSection(const QString& section) override;
    void DeleteKey(const QString& section, const QString& key) override;
    bool ValueExists(const QString& section, const QString& key) const override;
    void Clear();

    // The whole content as lines: "[name]", the section's lines, an empty line, for each section.
    QStringList GetStrings() const;
    // Replaces the content by parsing the lines; lines before the first section are dropped.
    void SetStrings(const QStringList& lines);

    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);
    // The encoding for saving; set by loading from the byte-order mark (or to Ansi without one) when
    // none was set before. Without one, saving uses Ansi.
    std::optional<TTextEncoding> Encoding() const { return FEncoding; }
    void SetEncoding(std::optional<TTextEncoding> encoding) { FEncoding = encoding; }

protected:
    void DoSaveToStream(QIODevice& stream) const override;
    void DoLoadFromStream(QIODevice& stream) override;
    Qt::CaseSensitivity NameCaseSensitivity() const override;

private:
    struct TSection {
        QString Name;
        QStringList Lines; // "key=value", or a line without "=" kept as it was
    };

    QString LookupName(const QString& name) const;
    void IndexSection(size_t index);
    void RebuildIndex();
    const TSection* FindSection(const QString& name) const;
    TSection* FindSection(const QString& name);
    static qsizetype FindKey(const TSection& section, const QString& key, Qt::CaseSensitivity cs);

    std::vector<TSection> FSections;
    QHash<QString, size_t> FIndex; // lookup name -> first section of that name
    std::optional<TTextEncoding> FEncoding;
    bool FCaseSensitive = false;
};
