/*
 * Builds zanthera-publish's command table from the account, catalog and publishing groups, writes
 * the help for the program and for each command, and runs one command line. Run parses the
 * arguments against the table and answers --help or a missing command itself. It then applies
 * --service to the service model, hands a TCliRun to the command and waits on the run's event loop
 * for the exit status. An ECliUsageError becomes exit status 2 with a pointer to the right help,
 * and any other std::exception is logged and becomes status 1.
 */
#include "PublishCli.h"

#include "AccountCommands.h"
#include "CatalogCommands.h"
#include "CliRun.h"
#include "CliUsageError.h"
#include "PublishCommands.h"
#include "service/VeltModel.h"
#include "tolvek/Logger.h"

#include <QUrl>

namespace {
const QString Program = QStringLiteral("zanthera-publish");

// Pads the left column to 20 characters, left-aligned by the negative field width, so the help
// texts line up. A longer left part is not cut; it pushes its help further right.
QString OptionLine(const QString& left, const QString& help) {
    return QStringLiteral("  %1  %2\n").arg(left, -20).arg(help);
}

// The options every command takes.
QString CommonOptions() {
    // The second line has an empty left column, so its text continues the --service help under the
    // same indent.
    return OptionLine("--service URL",
                      "the base address of a private deployment, such as https://velt.example.com") +
           OptionLine({}, "(default: ZANTHERA_SERVICE, else the public service)") +
           OptionLine("--help", "this help");
}

// A command without a synopsis shows its name alone, with no trailing space.
QString UsageLine(const TCliCommand& command) {
    return command.Synopsis.isEmpty() ? command.Name : command.Name + " " + command.Synopsis;
}
} // namespace

// The commands appear in the table, and so in the help, in group order (account, catalog,
// publishing), each group in its own order.
TPublishCli::TPublishCli() {
    for (auto group :
         {TAccountCommands::Commands(), TCatalogCommands::Commands(), TPublishCommands::Commands()})
        FCommands.insert(FCommands.end(), group.begin(), group.end());
}

QString TPublishCli::ProgramHelp() const {
    QString text = QStringLiteral("%1: publish Axure RP prototypes to the Velt service from scripts.\n\n"
                                  "Usage: %1 [--service URL] COMMAND [OPTIONS]\n\nCommands:\n")
                       .arg(Program);
    // Each command takes two lines: the usage line indented two spaces, then the summary indented
    // six.
    for (const TCliCommand& command : FCommands)
        text += QStringLiteral("  %1\n      %2\n").arg(UsageLine(command), command.Summary);
    text +=
        QStringLiteral("\nOptions of every command:\n") + CommonOptions() +
        QStringLiteral("\nThe account is remembered in the same encrypted file as the desktop program's.\n"
                       "Exit status: 0 done, 1 failed (the reason on standard error), 2 wrong usage.\n"
                       "Run \"%1 COMMAND --help\" for the options of a command.")
            .arg(Program);
    return text;
}

QString TPublishCli::CommandHelp(const TCliCommand& command) {
    QString text = QStringLiteral("Usage: %1 [--service URL] %2\n  %3\n\nOptions:\n")
                       .arg(Program, UsageLine(command), command.Summary);
    // An option that takes a value shows its value name, such as "--port N", while a flag shows
    // only its name, such as "--json". The common options close the list.
    for (const TCliOption& option : command.Options)
        text += OptionLine("--" + option.Name + (option.ValueName.isEmpty() ? "" : " " + option.ValueName),
                           option.Help);
    return text + CommonOptions();
}

// Returns 2 so that callers can return it directly. An empty command points to "zanthera-publish
// --help"; otherwise the pointer names the command, such as "zanthera-publish publish --help".
int TPublishCli::UsageError(const QString& command, const QString& message) const {
    const QString help = command.isEmpty() ? Program + " --help" : Program + " " + command + " --help";
    TCliRun::Err(QStringLiteral("%1: %2\nRun \"%3\" for the usage.").arg(Program, message, help));
    return 2;
}

void TPublishCli::UseService(const QString& address) {
    QString base = address.trimmed();
    while (base.endsWith('/'))
        base.chop(1);
    const QUrl url(base, QUrl::StrictMode);
    // The address must parse strictly and have an http or https scheme and a host. Otherwise it is
    // a usage error for the program as a whole, and the message quotes the address as given.
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty())
        throw ECliUsageError(
            {}, QStringLiteral("--service needs an http:// or https:// address, not \"%1\"").arg(address));
    VeltModel().SetPrivateDeploymentApi(base);
}

int TPublishCli::Run(const QStringList& args) {
    try {
        TCliArguments arguments = TCliArguments::Parse(args, FCommands);
        const TCliCommand* command = arguments.Command();
        // Help comes first: with --help the output is the named command's help, or the program's
        // help when no command was named, and the status is 0. Without --help and without a
        // command, the result is a usage error.
        if (arguments.Help() || !command) {
            if (!arguments.Help()) return UsageError({}, "no command given");
            TCliRun::Out((command ? CommandHelp(*command) : ProgramHelp()).trimmed());
            return 0;
        }
        // The address is set before the command starts, so the model already holds it when the
        // command runs.
        if (arguments.Has("service")) UseService(arguments.Value("service"));
        TCliRun run(std::move(arguments));
        command->Run(run);
        // The command may finish at once or from later callbacks. Wait runs the event loop until
        // Succeed, Fail or Finish sets the status.
        return run.Wait();
    } catch (const ECliUsageError& error) {
        return UsageError(error.Command, error.Message());
    } catch (const std::exception& error) {
        // Any other failure is logged with the program's name, printed as it is on standard error,
        // and gives status 1.
        const QString message = QString::fromUtf8(error.what());
        TLogger::GetInstance().Error("zanthera-publish " + message);
        TCliRun::Err(message);
        return 1;
    }
}
