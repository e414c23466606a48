#pragma once

#include <QString>

// One page of a prototype as the upload cache records it.
struct TAxurePage {
    QString Name;    // the page's file name without ".html"
    QString FileURL; // "/files/" + Name + "/data.js": the key by which pages are matched
    QString DataMD5; // 64 upper-case hexadecimal digits: hash of the page, then of its data script

    bool operator==(const TAxurePage&) const = default;
};
