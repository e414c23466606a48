#pragma once

#include "axure/AxurePage.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

// The pages of one prototype, as kept in the "info.xml" entry of its full package:
//   <Axure><project projectID="..."><page name="..." url="..." md5="..."/>...</project></Axure>
// Names and addresses are stored percent-encoded (a blank as "+"), hashes as they are.
class TAxureProject {
public:
    QString ProjectID; // the prototype's ID on the service
    QList<TAxurePage> PageList;

    // Empties the page list and the ID.
    void Clear();
    // The first page whose FileURL equals `url` exactly, or null.
    const TAxurePage* GetPageByURL(const QString& url) const;

    // Reads an info.xml document (with or without a byte-order mark): the ID and the pages of the first
    // "project" element under the root, whatever the root is called, appended to this project. A
    // document without one reads nothing. Throws ETolvekError when the text is not XML.
    void ReadXMLInfo(const QByteArray& xml);
    // Writes this project as an indented info.xml document in UTF-8, without an XML declaration.
    void SaveToStream(QIODevice& stream) const;
};
