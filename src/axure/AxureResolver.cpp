#include "AxureResolver.h"

#include "tolvek/Regex.h"

#include <algorithm>

namespace {

// A value is a resource when it names one of these kinds of file (tested on the lower-cased value).
bool HasResourceExtension(const QString& value) {
    static const char* const Extensions[] = {".js", ".css", ".html", ".jpg", ".png", ".gif", ".svg"};
    const QString lower = value.toLower();
    for (const char* extension : Extensions)
        if (lower.contains(QLatin1String(extension))) return true;
    return false;
}

bool IsQuote(QChar c) {
    return c == u'"' || c == u'\'';
}

QString TrimControls(const QString& text) {
    const auto blank = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The references of one Resolve call: where they are relative to and where they go.
struct TResolveCall {
    const QString& RootAddress;
    TTaskPtr Parent;
    TTaskList& List;

    // Counts the ".." windows that start at 1-based positions 1 to length - 3 of the value and climbs
    // that many folders above the parent's own folder.
    QString RelativeUrl(QString value) const {
        int up = 0;
        for (qsizetype p = 1; p <= value.size() - 3; ++p)
            if (value[p - 1] == u'.' && value[p] == u'.') ++up;
        const QString& url = Parent->URL;
        qsizetype cut = url.size();
        for (int k = 0; k <= up && cut >= 0; ++k)
            cut = cut == 0 ? -1 : url.lastIndexOf(u'/', cut - 1);
        const QString base = cut < 0 ? QString() : url.left(cut);
        if (up > 0) value.remove(QStringLiteral("../"), Qt::CaseInsensitive);
        return base + u'/' + value;
    }

    void Add(const QString& value, bool relative) const {
        if (value.contains(QLatin1String("http://")) || value.contains(QLatin1String("https://"))) return;
        auto task = std::make_shared<TTask>();
        task->ParentSource = Parent;
        task->URL = relative ? RelativeUrl(value) : RootAddress + u'/' + value;
        List.append(task);
    }
};

// document.js: every run of characters other than the double quote that ends in ".html", then every one
// that ends in ".js", from the root.
void ReadDocumentScript(const QString& content, const TResolveCall& call) {
    static const TRegex Pages(QStringLiteral("[^\"]+\\.html"),
                              TRegex::CaseInsensitive | TRegex::DotMatchesAll);
    static const TRegex Scripts(QStringLiteral("[^\"]+\\.js"),
                                TRegex::CaseInsensitive | TRegex::DotMatchesAll);
    for (const QString& match : Pages.AllMatches(content))
        call.Add(match, false);
    for (const QString& match : Scripts.AllMatches(content))
        call.Add(match, false);
}

// The state shared by the character scanners; Reset clears all of it.
struct TScanState {
    bool InQuote = false;
    bool Ended = false;
    bool KeywordSeen = false;
    QString Value;

    void Reset() { *this = TScanState(); }
};

// Page data scripts with pictures: every quoted text that names a picture under images/, from the root.
// A value is handled at the step after its closing quote, and the character there is not examined.
// The last two characters are never examined.
void ReadQuotedStrings(const QString& content, const TResolveCall& call) {
    TScanState state;
    for (qsizetype i = 0; i < content.size() - 2; ++i) {
        const QChar c = content[i];
        if (state.Ended) {
            if (state.Value.contains(QLatin1String("images/")) && HasResourceExtension(state.Value))
                call.Add(state.Value, false);
            state.Reset();
        } else if (state.InQuote) {
            if (IsQuote(c))
                state.Ended = true;
            else
                state.Value += c;
        } else if (IsQuote(c)) {
            state.InQuote = true;
        }
    }
}

// True when a keyword starts at 0-based index i and ends before the text's last character.
bool KeywordAt(const QString& content, qsizetype i, const QStringList& keywords) {
    for (const QString& keyword : keywords) {
        if (i + keyword.size() >= content.size()) continue;
        bool same = true;
        for (qsizetype j = 0; j < keyword.size() && same; ++j)
            same = content[i + j].toLower() == keyword[j];
        if (same) return true;
    }
    return false;
}

// Style sheets (keyword url) and pages (src, href, location): after a keyword the first quote of
// either kind opens a value, the next quote closes it, and the step at the closing quote handles it.
// Positions run over all but the last two characters.
void ReadKeywordValues(const QString& content, const QStringList& keywords, bool relative,
                       const TResolveCall& call) {
    TScanState state;
    for (qsizetype i = 0; i < content.size() - 2; ++i) {
        const QChar c = content[i];
        if (state.Ended) {
            if (HasResourceExtension(state.Value)) call.Add(state.Value, relative);
            state.Reset();
        } else if (state.InQuote) {
            // Only an empty value gets here: a non-empty one has ended before its closing quote.
            if (IsQuote(c))
                state.Reset();
            else
                state.Value += c;
        }
        if (!state.KeywordSeen) {
            state.KeywordSeen = KeywordAt(content, i, keywords);
        } else if (state.InQuote) {
            if (IsQuote(content[i + 1])) state.Ended = true;
        } else if (IsQuote(c)) {
            state.InQuote = true;
            state.Value.clear();
        }
    }
}

} // namespace

void TAxureResolver::Resolve(const QString& url, const QString& content, TTaskList* list) const {
    if (!list) return;
    auto parent = std::make_shared<TTask>();
    parent->URL = url;
    const TResolveCall call{RootAddress, parent, *list};

    const QString name = url.mid(std::max(url.lastIndexOf(u'/'), url.lastIndexOf(u'\\')) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    const bool pageData = name == QLatin1String("data.js");
    const bool init = name == QLatin1String("init.js");

    if (name == QLatin1String("document.js")) {
        ReadDocumentScript(content, call);
    } else if (pageData && content.contains(QLatin1String("images/")) &&
               (content.contains(QLatin1String(".jpg")) || content.contains(QLatin1String(".svg")) ||
                content.contains(QLatin1String(".png")))) {
        ReadQuotedStrings(content, call);
    } else if (extension == QLatin1String(".css")) {
        ReadKeywordValues(content, {QStringLiteral("url")}, true, call);
    } else if (extension == QLatin1String(".html") || init || pageData) {
        ReadKeywordValues(content,
                          {QStringLiteral("src"), QStringLiteral("href"), QStringLiteral("location")}, !init,
                          call);
    }
    parent->Status = TStatus::tsResolved;
}

QStringList TAxureResolver::GetResourceList(const QString& url, const QString& content) const {
    TTaskList tasks;
    Resolve(url, content, &tasks);
    QStringList urls;
    urls.reserve(tasks.size());
    for (const TTaskPtr& task : tasks)
        urls.append(TrimControls(task->URL));
    return urls;
}
