#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Describes the prototype in the running preview for the service: one hash per page (recorded as the
// pages of the cache manager's TempProject, from which patches are derived) and the page client hash of
// the whole prototype. Every fetch failure raises and ends the computation.
class TPageHasher {
public:
    using TProgress = std::function<void(const QString& stage, int percent, const QString& message)>;

    TPageHasher(QString rootAddress, TProgress progress);

    // The page client hash of the prototype at the root address; fills TempProject's page list.
    QString GetPageClientHash();
    // Hashes the pages, appends one page per name to TempProject and reports progress per page.
    QString HashPages(const QStringList& names);

    // The quoted texts of a document.js text that contain ".html", in text order, duplicates kept.
    static QStringList ExtractPageNames(const QString& documentJs);
    // The page's data script: "/files/" + the page name without ".html" + "/data.js".
    static QString DataScriptURL(const QString& pageName);
    // The page data script without its generation time stamp ("new Date(" through its ")").
    static QString RemoveTimeStamp(const QString& script);

private:
    QString Fetch(const QString& path) const;

    QString FRootAddress;
    TProgress FProgress;
};
