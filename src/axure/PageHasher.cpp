#include "PageHasher.h"

#include "AxureCacheManager.h"
#include "OrderedWork.h"
#include "URLContent.h"
#include "tolvek/Errors.h"
#include "tolvek/SystemUtils.h"

#include <QBuffer>

namespace {

const int HashThreads = 4;
const int HashWindow = 64;

} // namespace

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
    struct TPageHashes {
        QString Page, Data;
    };
    // The pages are fetched and hashed on a few threads (the preview answers one request at a time per
    // connection); the hashes are taken in page order.
    TOrderedWork<TPageHashes> hashing(
        [this](const QString& name) {
            const QString page = TextMD5(Fetch(QLatin1Char('/') + name));
            return TPageHashes{page, TextMD5(RemoveTimeStamp(Fetch(DataScriptURL(name))))};
        },
        HashThreads, HashWindow);
    for (const QString& name : names)
        hashing.Enqueue(name);
    TAxureProject& project = AxureCacheManager().TempProject();
    QString acc;
    TOrderedWork<TPageHashes>::TResult hashed;
    for (qsizetype i = 0; hashing.Next(hashed); ++i) {
        if (!hashed.Error.isEmpty()) throw ETolvekError(hashed.Error);
        acc += hashed.Value.Page;
        QString base = hashed.Item;
        base.remove(QStringLiteral(".html"));
        project.PageList.append({base, DataScriptURL(hashed.Item), hashed.Value.Page + hashed.Value.Data});
        acc += hashed.Value.Data;
        if (FProgress)
            FProgress(QStringLiteral("stage_checking"), static_cast<int>((i + 1) * 100 / names.size()), base);
    }
    acc += TextMD5(Fetch(QStringLiteral("/data/document.js")));
    return TextMD5(acc);
}

QString TPageHasher::DataScriptURL(const QString& pageName) {
    QString base = pageName;
    base.remove(QStringLiteral(".html"));
    return QStringLiteral("/files/") + base + QStringLiteral("/data.js");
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
