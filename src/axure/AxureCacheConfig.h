#pragma once

#include "axure/AxurePrototype.h"

#include <QString>
#include <memory>
#include <vector>

// The base hashes of every prototype uploaded from this machine, kept in "prototype.xml":
//   <axure><prototypes><prototype id="..." baseHash="..."/>...</prototypes></axure>
class TAxureCacheConfig {
public:
    // Loads the file when it exists. Throws ETolvekError when it cannot be read or is not XML.
    explicit TAxureCacheConfig(const QString& fileName);

    // Appends an entry (duplicates are kept; lookups find the first) and returns it.
    TAxurePrototype& AddPrototype(const QString& prototypeID, const QString& baseHash);
    // The first entry with that ID, or null. Entries stay at their address until Clear.
    TAxurePrototype* GetPrototypeByID(const QString& prototypeID) const;
    void Clear();
    const std::vector<std::unique_ptr<TAxurePrototype>>& Prototypes() const { return FPrototypes; }

    // Rewrites the file with every entry, atomically (creating its folder). Throws when it cannot be
    // written.
    void Save() const;

private:
    QString FFileName;
    std::vector<std::unique_ptr<TAxurePrototype>> FPrototypes;
};
