#pragma once

#include <QtGlobal>

template <class T> class TClassBuilder;

// Window state: the main window's position after the user last dragged it.
class TContextData {
public:
    bool HasUsed = false;
    qint32 WindowX = 0;
    qint32 WindowY = 0;

    static void DescribeMembers(TClassBuilder<TContextData>& members);
};
