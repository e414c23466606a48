#pragma once

#include <QString>
#include <functional>

class TAxureResolver;
class TZipPackage;

// Builds the packages of a publication from the running preview: the full package (every file
// reachable from the start pages, plus "info.xml" with the page hashes; kept as the base of later
// patches) and the patch package (the changed pages with their files, plus the current
// "data/document.js" and "data/styles.css").
class TPackageBuilder {
public:
    using TProgress = std::function<void(const QString& stage, int percent, const QString& message)>;
    using TBaseHashEvent = std::function<void(const QString& baseHash)>;

    struct TUpdatePackage {
        QString Path;
        bool Partial = true;
        QString DeletedPages; // a JSON array of the removed pages' names, or empty
    };

    // The prototype's ID names the package files; it must be a plain identifier.
    TPackageBuilder(const TAxureResolver& resolver, QString prototypeID, TProgress progress,
                    TBaseHashEvent baseHash);

    // Crawls the preview into the prototype's "_upload.zip"; raises the base hash event (the MD5 of the
    // package) before the file takes its name. Addresses that cannot be fetched are logged and skipped.
    QString BuildFullPackage();
    // A patch against the stored full package, or a full package when there is none or it does not fit.
    TUpdatePackage BuildUpdatePackage();
    // Crawls one changed page and the files named after it into the patch.
    void AddPageResources(TZipPackage& zip, const QString& name);

    // After the service has processed an upload: a patch's pages become the stored package's
    // "info.xml", and the base hash is recorded for the prototype.
    static void FinishUpload(const QString& prototypeID, bool isPartialUpdate, const QString& baseHash);
    static bool IsImageFile(const QString& address);

private:
    QString EntryName(const QString& address) const;
    void Report(int percent, const QString& message) const;

    const TAxureResolver& FResolver;
    QString FPrototypeID;
    TProgress FProgress;
    TBaseHashEvent FBaseHash;
};
