/*
 * Implements login, logout and whoami on the desktop program's user manager. Login takes the
 * password from ZANTHERA_PASSWORD or from one line of standard input read with echo off. It checks
 * the address and password locally, then hands them to the user manager, whose callbacks end the
 * run. RequireSignIn is the gate the other commands pass through: it fails at once when neither
 * password nor token is stored, else checks the login online and calls next only when that
 * succeeds.
 */
#include "AccountCommands.h"

#include "CliRun.h"
#include "CliUsageError.h"
#include "accounts/UserManager.h"
#include "language/LanguageTypes.h"
#include "service/UserInfo.h"
#include "service/VeltTypes.h"

#include <iostream>
#include <optional>
#include <string>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {
const QString NotSignedIn =
    QStringLiteral("Not signed in: run \"zanthera-publish login --email ADDRESS\" first.");

// Keeps typed characters off the screen while the password is read from a terminal.
class TEchoOff {
public:
    TEchoOff() {
#ifdef Q_OS_WIN
        FInput = GetStdHandle(STD_INPUT_HANDLE);
        // Echo is cleared only when the handle is a console; otherwise nothing is changed and
        // nothing is restored.
        FActive = GetConsoleMode(FInput, &FMode) && SetConsoleMode(FInput, FMode & ~ENABLE_ECHO_INPUT);
#else
        // Only a terminal echoes, so piped input is read as it is, with no prompt.
        FActive = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &FMode) == 0;
        if (FActive) {
            termios quiet = FMode;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // TCSAFLUSH also discards typed input not yet read, so nothing typed before the prompt
            // ends up in the password.
            FActive = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
#endif
        // The prompt goes to standard error so that standard output carries only results.
        if (FActive) std::cerr << "Password: " << std::flush;
    }
    ~TEchoOff() {
        if (!FActive) return;
#ifdef Q_OS_WIN
        SetConsoleMode(FInput, FMode);
#else
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &FMode);
#endif
        // The Enter that ended the password was not echoed, so the cursor is moved to a new line
        // here.
        std::cerr << std::endl;
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    bool FActive = false;
#ifdef Q_OS_WIN
    HANDLE FInput = nullptr;
    DWORD FMode = 0;
#else
    termios FMode{};
#endif
};

// ZANTHERA_PASSWORD, else the first line of standard input; nothing when neither holds one.
std::optional<QString> ReadPassword() {
    // The environment wins over standard input; an empty variable counts as unset.
    const QString fromEnvironment = qEnvironmentVariable("ZANTHERA_PASSWORD");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    std::string line;
    {
        // The block limits the guard's life, so echo is back on before the line is processed.
        TEchoOff echoOff;
        // End of input with nothing read means no password; a last line without a newline still
        // counts.
        if (!std::getline(std::cin, line) && line.empty()) return std::nullopt;
    }
    // Drops the carriage return that a Windows line ending leaves in the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromStdString(line);
}

bool IsSignedIn(const std::shared_ptr<TUserInfo>& user) {
    // A user counts as signed in with either a stored password or a token; Logout leaves neither.
    return user && (!user->Password().isEmpty() || !user->Token().isEmpty());
}
} // namespace

std::vector<TCliCommand> TAccountCommands::Commands() {
    return {
        {"login",
         "--email ADDRESS",
         "sign in and remember the account (the password: one line of standard input, or ZANTHERA_PASSWORD)",
         {{"email", "ADDRESS", "the account's e-mail address or mobile number", true}},
         {},
         Login},
        {"logout", "", "sign out: forget the password and token, keep the address", {}, {}, Logout},
        {"whoami", "", "sign the remembered account in again and print its address", {}, {}, WhoAmI},
    };
}

void TAccountCommands::RequireSignIn(TCliRun& run, const std::function<void()>& next) {
    TUserManager& users = UserManager();
    if (!IsSignedIn(users.CurrentUser())) return run.Fail(NotSignedIn);
    users.CheckOnlineLogin(
        next, [&run](const QString& message) { run.Fail(message.isEmpty() ? NotSignedIn : message); });
}

void TAccountCommands::Login(TCliRun& run) {
    const QString account = run.Arguments().Value("email");
    const std::optional<QString> password = ReadPassword();
    if (!password)
        throw ECliUsageError("login", "login: no password: write it as one line on standard input or set "
                                      "ZANTHERA_PASSWORD");
    // The same checks as the login view, before anything is sent.
    if ((!IsValidEmail(account) && !IsValidPhone(account)) || !IsValidPassword(*password))
        return run.Fail(ZanMessage(TZanMessageID::msgLoginAccountInValidateHint));
    const QString email = account.trimmed();
    UserManager().Login(
        email, *password,
        [&run, email] {
            TCliRun::Out(QStringLiteral("Signed in as %1").arg(email));
            run.Succeed();
        },
        [&run](const QString& message) { run.Fail(message); });
}

void TAccountCommands::Logout(TCliRun& run) {
    TUserManager& users = UserManager();
    // Signing out while signed out still succeeds; the note goes to standard error.
    if (!IsSignedIn(users.CurrentUser())) {
        TCliRun::Err(QStringLiteral("Not signed in; nothing to do."));
        return run.Succeed();
    }
    // The address is read before Logout, which clears the current user's credentials.
    const QString email = users.CurrentUser()->Email();
    users.Logout();
    TCliRun::Out(QStringLiteral("Signed out %1").arg(email));
    run.Succeed();
}

void TAccountCommands::WhoAmI(TCliRun& run) {
    RequireSignIn(run, [&run] {
        TCliRun::Out(UserManager().CurrentUser()->Email());
        run.Succeed();
    });
}
