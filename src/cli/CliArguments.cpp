/*
 * Parses the command line in one pass. A first scan only notes --help or -h. The main loop takes
 * the first bare word as the command and refuses any later one. Each option is looked up among the
 * current command's options plus --service, so a command's own option given before the command is
 * unknown. Required options and CheckUsage run only when a command was named and no help was
 * asked.
 */
#include "CliArguments.h"

#include "CliCommand.h"
#include "CliUsageError.h"

namespace {
const TCliOption ServiceOption{"service", "URL", "the base address of a private deployment", false};

const TCliOption* FindOption(const TCliCommand* command, const QString& name) {
    // --service belongs to the program, so it is accepted with or without a command.
    if (name == ServiceOption.Name) return &ServiceOption;
    if (command)
        for (const TCliOption& option : command->Options)
            if (option.Name == name) return &option;
    return nullptr;
}
} // namespace

TCliArguments TCliArguments::Parse(const QStringList& args, const std::vector<TCliCommand>& commands) {
    TCliArguments result;
    for (const QString& arg : args)
        if (arg == "--help" || arg == "-h") result.FHelp = true;

    QString commandName; // for the messages: empty until the command is known
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == "--help" || arg == "-h") continue;
        if (!arg.startsWith("--")) {
            // Once the command is known, a bare word can only be a misplaced value.
            if (result.FCommand)
                throw ECliUsageError(commandName,
                                     QStringLiteral("%1: unexpected argument \"%2\"; values follow "
                                                    "their option, as in --name VALUE")
                                         .arg(commandName, arg));
            for (const TCliCommand& command : commands)
                if (command.Name == arg) result.FCommand = &command;
            if (!result.FCommand) throw ECliUsageError({}, QStringLiteral("unknown command \"%1\"").arg(arg));
            commandName = arg;
            continue;
        }
        QString name = arg.mid(2);
        QString value;
        const qsizetype equals = name.indexOf('=');
        const bool inlineValue = equals >= 0;
        if (inlineValue) {
            // "--team=7" gives name "team" and value "7"; "--team=" gives an empty value that
            // still counts as given.
            value = name.mid(equals + 1);
            name.truncate(equals);
        }
        const TCliOption* option = FindOption(result.FCommand, name);
        const QString where = commandName.isEmpty() ? QString() : commandName + ": ";
        if (!option)
            throw ECliUsageError(commandName, QStringLiteral("%1unknown option --%2").arg(where, name));
        // Keyed by name, so "--team 1 --team=2" is refused however each is written.
        if (result.FValues.contains(name))
            throw ECliUsageError(commandName, QStringLiteral("%1--%2 is given twice").arg(where, name));
        if (option->ValueName.isEmpty()) {
            if (inlineValue)
                throw ECliUsageError(commandName, QStringLiteral("%1--%2 takes no value").arg(where, name));
        } else if (!inlineValue) {
            // A following argument that starts with "--" is taken for the next option, so "--email
            // --json" fails; a value starting with a single "-" is accepted.
            if (i + 1 >= args.size() || args[i + 1].startsWith("--"))
                throw ECliUsageError(
                    commandName,
                    QStringLiteral("%1--%2 needs a value (%3)").arg(where, name, option->ValueName));
            value = args[++i];
        }
        result.FValues.insert(name, value);
    }
    // Help and a missing command are left to the caller, which then prints usage.
    if (result.FHelp || !result.FCommand) return result;

    for (const TCliOption& option : result.FCommand->Options)
        if (option.Required && !result.Has(option.Name))
            throw ECliUsageError(commandName,
                                 QStringLiteral("%1: --%2 is missing").arg(commandName, option.Name));
    if (result.FCommand->CheckUsage) result.FCommand->CheckUsage(result);
    return result;
}
