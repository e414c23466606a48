#pragma once

#include "IAppender.h"

// Keeps the name and format of an appender and forwards Append to DoAppend.
class TAppender : public IAppender {
public:
    void Append(const TLoggingEvent& event) override { DoAppend(event); }
    std::shared_ptr<ILoggingFormat> GetFormat() const override { return FFormat; }
    void SetFormat(std::shared_ptr<ILoggingFormat> format) override { FFormat = std::move(format); }
    QString GetName() const override { return FName; }
    void SetName(const QString& name) override { FName = name; }

protected:
    virtual void DoAppend(const TLoggingEvent& event) = 0;

private:
    QString FName;
    std::shared_ptr<ILoggingFormat> FFormat;
};
