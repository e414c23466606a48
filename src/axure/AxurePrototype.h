#pragma once

#include <QString>

// The base hash of one prototype: the MD5 of the last full package uploaded from this machine.
struct TAxurePrototype {
    QString PrototypeID;
    QString BaseHash;
};
