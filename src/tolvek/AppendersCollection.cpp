/*
 * Holds appenders as shared pointers in insertion order. Add filters by pointer identity, while
 * Delete and FindByName scan linearly and stop at the first name match.
 */
#include "AppendersCollection.h"

#include <algorithm>

void TAppendersCollection::Add(TItem appender) {
    // Two distinct appenders with the same name can both be added; Delete then removes only the
    // earlier one.
    if (appender && std::find(FItems.begin(), FItems.end(), appender) == FItems.end())
        FItems.push_back(std::move(appender));
}

void TAppendersCollection::Delete(const QString& name) {
    auto it = std::find_if(FItems.begin(), FItems.end(), [&](const TItem& item) {
        return item->GetName().compare(name, Qt::CaseInsensitive) == 0;
    });
    if (it != FItems.end()) FItems.erase(it);
}

TAppendersCollection::TItem TAppendersCollection::FindByName(const QString& name) const {
    for (const auto& item : FItems)
        if (item->GetName().compare(name, Qt::CaseInsensitive) == 0) return item;
    return {};
}
