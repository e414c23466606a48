#pragma once

#include <QString>

template <class T> class TClassBuilder;

// One entry of a TMapEntity.
class TMapBean {
public:
    QString Key;
    QString Value;

    static void DescribeMembers(TClassBuilder<TMapBean>& members);
};
