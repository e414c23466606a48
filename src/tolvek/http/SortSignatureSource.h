#pragma once

#include <QString>
#include <QStringList>

class TParamHeaders;

// The text that is signed: "name=value" texts sorted in ordinal order of their UTF-16 code units
// (case-sensitive, over the whole text) and joined with "&". Values are taken unencoded.
class TSortSignatureSource {
public:
    QString SortUriSource(const TParamHeaders& headers) const;
    // The signed text of a JSON reply. A top-level object gives its sorted pairs (nested objects
    // sorted likewise, arrays joined with ","); its "sign" member is removed and its plain text
    // stored in signCode. A top-level array gives its joined elements and leaves signCode alone.
    // Anything else, including text that does not parse, throws "UnKnown Error.".
    QString SortJsonSource(const QString& source, QString& signCode) const;

    // Sorts the texts as described above and joins them with "&".
    static QString SortAndJoin(QStringList texts);
};
