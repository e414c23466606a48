#include "PageHasher.h"

#include "AxureCacheManager.h"
#include "URLContent.h"
#include "tolvek/SystemUtils.h"

#include <QBuffer>

TPageHasher::TPageHasher(QString rootAddress, TProgress progress)
    : FRootAddress(std::move(rootAddress)), FProgress(std::move(progress)) {}

QString TPageHasher::Fetch(const QString& path) const {
    QBuffer body;
    body.open(QIODevice::ReadWrite);
    GetURLContent(FRootAddress + path, body);
    return QString::fromUtf8(body.data());
}

QString TPageHasher::GetPageClientHash() {
    Fetch(QStringLiteral("/start.html"));
    return HashPages(ExtractPageNames(Fetch(QStringLiteral("/data/document.js"))));
}

QString TPageHasher::HashPages(const QStringList& names) {
    TAxureProject& project = AxureCacheManager().TempProject();
    QString acc;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        const QString pageHash = TextMD5(Fetch(QLatin1Char('/') + name));
        acc += pageHash;
        QString base = name;
        base.remove(QStringLiteral(".html"));
        const QString fileURL = QStringLiteral("/files/") + base + QStringLiteral("/data.js");
        const QString dataHash = TextMD5(RemoveTimeStamp(Fetch(fileURL)));
        project.PageList.append({base, fileURL, pageHash + dataHash});
        acc += dataHash;
        if (FProgress)
            FProgress(QStringLiteral("stage_checking"), static_cast<int>((i + 1) * 100 / names.size()), base);
    }
    acc += TextMD5(Fetch(QStringLiteral("/data/document.js")));
    return TextMD5(acc);
}

QStringList TPageHasher::ExtractPageNames(const QString& documentJs) {
    QStringList names;
    bool inQuote = false, ended = false;
    QString value;
    // Positions 1 to length - 2 (1-based): the last two characters are never examined.
    for (qsizetype i = 0; i + 2 < documentJs.size(); ++i) {
        const QChar c = documentJs[i];
        const bool quote = c == QLatin1Char('"') || c == QLatin1Char('\'');
        if (ended) {
            if (value.contains(QStringLiteral(".html"))) names << value;
            value.clear();
            inQuote = ended = false;
        } else if (inQuote) {
            if (quote)
                ended = true;
            else
                value += c;
        } else if (quote) {
            inQuote = true;
        }
    }
    return names;
}

QString TPageHasher::RemoveTimeStamp(const QString& script) {
    const qsizetype start = script.indexOf(QStringLiteral("new Date("));
    if (start < 0) return script;
    // Count from the character before "new Date(" up to the first ")" (not counted), never testing the
    // last two characters; then remove that many characters from "new Date(" on.
    qsizetype count = 0;
    for (qsizetype i = start - 1; i < script.size() - 2; ++i) {
        if (i >= 0 && script[i] == QLatin1Char(')')) break;
        ++count;
    }
    QString result = script;
    result.remove(start, count);
    return result;
}
