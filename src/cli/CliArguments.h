#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

struct TCliCommand;

// The parsed command line "[--service URL] COMMAND [OPTIONS]". Options are "--name value",
// "--name=value" or "--name" for a flag; --service may stand before or after the command.
class TCliArguments {
public:
    // Throws ECliUsageError for an unknown command or option, a missing value or required option,
    // a repeated option and any argument that is not an option. A --help anywhere only sets Help.
    static TCliArguments Parse(const QStringList& args, const std::vector<TCliCommand>& commands);

    // The command, or nullptr when only the program's own options were given.
    const TCliCommand* Command() const { return FCommand; }
    bool Help() const { return FHelp; }
    bool Has(const QString& name) const { return FValues.contains(name); }
    QString Value(const QString& name) const { return FValues.value(name); }

private:
    const TCliCommand* FCommand = nullptr;
    bool FHelp = false;
    QMap<QString, QString> FValues;
};
