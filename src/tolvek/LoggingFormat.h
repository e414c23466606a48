#pragma once

#include "ILoggingFormat.h"

// Base of the line formats: no header, no footer.
class TLoggingFormat : public ILoggingFormat {
public:
    QString GetHeader() const override { return {}; }
    QString GetFooter() const override { return {}; }
};
