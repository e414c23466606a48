#pragma once

#include "axure/Task.h"

#include <QList>
#include <QString>
#include <QStringList>

using TTaskList = QList<TTaskPtr>;

// Finds the files that one file of an Axure-generated prototype refers to. Each file kind is read its
// own way: document.js by regular expressions, page data scripts with pictures by their quoted texts,
// style sheets by their url values, pages, page data scripts and init.js by their src, href and
// location values. Addresses holding "http://" or "https://" are external and ignored. Nothing is
// fetched here.
class TAxureResolver {
public:
    // The preview server's root, "http://127.0.0.1:" + port, without a trailing slash.
    QString RootAddress;

    // Reads `content`, the text of the file at `url`, and appends one new task per reference found, in
    // the order found; each task's ParentSource is a task for `url`. Does nothing when `list` is null.
    void Resolve(const QString& url, const QString& content, TTaskList* list) const;

    // The addresses Resolve finds, trimmed of white space and control characters, in order and with
    // duplicates kept.
    QStringList GetResourceList(const QString& url, const QString& content) const;
};
