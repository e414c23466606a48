#pragma once

#include "IAppender.h"

#include <vector>

// Ordered list of appenders; names are compared without regard to case.
class TAppendersCollection {
public:
    using TItem = std::shared_ptr<IAppender>;

    int Count() const { return static_cast<int>(FItems.size()); }
    TItem Get(int index) const { return FItems.at(index); }
    void Set(int index, TItem appender) { FItems.at(index) = std::move(appender); }

    // Appends unless that very appender is already in the list.
    void Add(TItem appender);
    // Removes the first appender of that name; nothing if there is none.
    void Delete(const QString& name);
    void Clear() { FItems.clear(); }
    TItem FindByName(const QString& name) const;

private:
    std::vector<TItem> FItems;
};
