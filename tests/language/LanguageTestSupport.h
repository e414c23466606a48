#pragma once

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <language/LanguageErrorHook.h>
#include <tolvek/AppUtils.h>
#include <tolvek/Properties.h>
#include <tolvek/SystemUtils.h>

// Every language test starts without a data folder: no language.property, language.ini or language.xml.
class LanguageFilesTest : public ::testing::Test {
protected:
    void SetUp() override { QDir(GetDataFolder()).removeRecursively(); }
    void TearDown() override { QDir(GetDataFolder()).removeRecursively(); }

    // Writes UTF-8 text, creating the folder.
    static void WriteFile(const QString& fileName, const QByteArray& content) {
        ForceFileFolder(fileName);
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Today's file of the root logger.
    static QString RootLog() {
        QFile file(JoinPath(GetLogFolder(), QDate::currentDate().toString("yyyy-MM-dd") + ".log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static QString LanguagePropertyFile() { return JoinPath(GetConfigFolder(), "language.property"); }

    // The langKey and langDisplay saved in language.property.
    static QStringList SavedLanguage() {
        TProperties properties;
        properties.LoadFromFile(LanguagePropertyFile());
        return {properties.GetProperty("langKey"), properties.GetProperty("langDisplay")};
    }
};

// A language error hook that records what it was asked to show.
struct TRecordedErrors {
    QStringList Reports;
    QStringList Messages;

    TLanguageErrorHook Hook() {
        return {[this](const TLanguageErrorTexts&, const QString& report) { Reports << report; },
                [this](const QString& text) { Messages << text; }};
    }
};
