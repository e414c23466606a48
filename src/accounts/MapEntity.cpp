/*
 * Finds entries by a linear scan: Get returns the first match, while Push overwrites every match
 * or appends a single entry.
 */
#include "MapEntity.h"

QString TMapEntity::Get(const QString& key) const {
    for (const TMapBean& bean : *this) {
        if (bean.Key == key) return bean.Value;
    }
    return QString();
}

void TMapEntity::Push(const QString& key, const QString& value) {
    bool found = false;
    for (TMapBean& bean : *this) {
        if (bean.Key == key) {
            bean.Value = value;
            found = true;
        }
    }
    if (!found) push_back({key, value});
}
