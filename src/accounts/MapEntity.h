#pragma once

#include "MapBean.h"

#include <vector>

// An ordered list of key/value entries; keys are compared exactly.
class TMapEntity : public std::vector<TMapBean> {
public:
    // The value of the first entry of the key, or empty text.
    QString Get(const QString& key) const;
    // Sets the value of every entry of the key, or appends an entry when there is none.
    void Push(const QString& key, const QString& value);
};
