/*
 * Keeps the prototype base hashes in memory as heap-owned entries and mirrors them to an XML file.
 * The constructor reads the file once, AddPrototype and Clear change only memory, and Save writes
 * the whole list back. Entries are held by unique_ptr, so a pointer returned by GetPrototypeByID
 * stays valid while the vector grows.
 */
#include "AxureCacheConfig.h"

#include "tolvek/Errors.h"
#include "tolvek/FileSaver.h"
#include "tolvek/SystemUtils.h"
#include "tolvek/XmlUtils.h"

#include <QFile>
#include <pugixml.hpp>
#include <sstream>

TAxureCacheConfig::TAxureCacheConfig(const QString& fileName) : FFileName(fileName) {
    QFile file(fileName);
    // A missing file is not an error: the cache starts empty, as on a first run.
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly))
        throw ETolvekError(QStringLiteral("The upload cache %1 cannot be opened: %2. Check its permissions.")
                               .arg(fileName, file.errorString()));
    const QByteArray content = file.readAll();
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer(content.constData(), static_cast<size_t>(content.size()));
    if (!result)
        throw ETolvekError(QStringLiteral("The upload cache %1 is not valid XML (%2 at byte %3). Delete the "
                                          "file; the next upload of each prototype is then full.")
                               .arg(fileName, QString::fromUtf8(result.description()))
                               .arg(result.offset));
    // Reads prototype elements under the "prototypes" child of whatever the root element is; a
    // missing attribute becomes an empty string, and duplicates are appended in file order, so a
    // lookup finds the first.
    for (const pugi::xml_node& node : document.document_element().child("prototypes").children("prototype"))
        AddPrototype(GetAttributeDef(node, QStringLiteral("id"), QString()),
                     GetAttributeDef(node, QStringLiteral("baseHash"), QString()));
}

TAxurePrototype& TAxureCacheConfig::AddPrototype(const QString& prototypeID, const QString& baseHash) {
    FPrototypes.push_back(std::make_unique<TAxurePrototype>(TAxurePrototype{prototypeID, baseHash}));
    return *FPrototypes.back();
}

TAxurePrototype* TAxureCacheConfig::GetPrototypeByID(const QString& prototypeID) const {
    for (const auto& prototype : FPrototypes)
        if (prototype->PrototypeID == prototypeID) return prototype.get();
    return nullptr;
}

void TAxureCacheConfig::Clear() {
    FPrototypes.clear();
}

void TAxureCacheConfig::Save() const {
    pugi::xml_document document;
    pugi::xml_node prototypes = document.append_child("axure").append_child("prototypes");
    for (const auto& prototype : FPrototypes) {
        pugi::xml_node node = prototypes.append_child("prototype");
        SetAttributeValue(node, QStringLiteral("id"), prototype->PrototypeID);
        SetAttributeValue(node, QStringLiteral("baseHash"), prototype->BaseHash);
    }
    std::ostringstream text;
    document.save(text, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    // The folder may not exist before the first save on a fresh machine, so it is created before
    // the file is replaced with the new text.
    ForceFileFolder(FFileName);
    SaveFileReplacing(FFileName, QByteArray::fromStdString(text.str()));
}
