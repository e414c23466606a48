#pragma once

#include "axure/AxureCacheConfig.h"
#include "axure/AxureProject.h"

#include <QList>
#include <QString>

// What the client remembers between uploads: the base hash of each prototype (prototype.xml in the
// data folder) and the pages of the check in progress, compared with the pages of the last full
// package (ID + "_upload.zip" in the temporary folder) to build patches.
class TAxureCacheManager {
public:
    // Loads prototype.xml from the data folder. Throws ETolvekError when it cannot be read.
    TAxureCacheManager();
    // Loads the base hashes from another file (tests).
    explicit TAxureCacheManager(const QString& prototypeXmlFile);

    // The pages of the check in progress.
    TAxureProject& TempProject() { return FTempProject; }
    TAxureCacheConfig& Config() { return FConfig; }

    TAxurePrototype* GetPrototypeByID(const QString& prototypeID) const;
    // Records the base hash of a prototype after a finished upload and rewrites prototype.xml.
    // Throws ETolvekError when the file cannot be written.
    void AddPrototypeHash(const QString& prototypeID, const QString& baseHash);

    // Compares TempProject with the info.xml of the prototype's stored full package: new and changed
    // pages go to `addList`, pages that are gone to `removeList`. False when no usable package exists
    // (missing, empty info.xml, or describing another prototype); then a full upload is needed. A
    // damaged package (not a zip, no info.xml, info.xml not XML) is deleted and gives false. Throws
    // ETolvekError when the ID cannot name a package file or a damaged package cannot be deleted.
    bool CheckPageList(const QString& prototypeID, QList<TAxurePage>& addList, QList<TAxurePage>& removeList);

    // Deletes the prototype's stored full package and last patch package; the next upload is full.
    void ClearPackages(const QString& prototypeID);

    // The package files of a prototype in the temporary folder. Service IDs become part of these names,
    // so only [A-Za-z0-9_-]{1,64} is accepted; anything else throws ETolvekError.
    static QString UploadZipFile(const QString& prototypeID);
    static QString PatchZipFile(const QString& prototypeID);

private:
    TAxureCacheConfig FConfig;
    TAxureProject FTempProject;
};

// The process-wide cache manager, created on first use (which may throw, see the constructor);
// FreeAxureCacheManager destroys it.
TAxureCacheManager& AxureCacheManager();
void FreeAxureCacheManager();
