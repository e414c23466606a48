#pragma once

#include <QString>

// Writes texts somewhere; Println adds CR LF.
class TAbstractPrintWriter {
public:
    virtual ~TAbstractPrintWriter() = default;
    void Print(const QString& text) { WriteText(text); }
    void Println(const QString& text) { Print(text + QStringLiteral("\r\n")); }

protected:
    virtual void WriteText(const QString& text) = 0;
};
