#include "PublishCli.h"
#include "accounts/UserManager.h"
#include "language/LanguageManager.h"
#include "service/VeltModel.h"
#include "tolvek/Logger.h"
#include "tolvek/SystemUtils.h"

#include <QCoreApplication>

// zanthera-publish: the headless publisher. Starts like the desktop program (log, number format,
// language), runs one command, then saves the remembered account and flushes the log.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    InitNumberFormat();
    TLogger::GetInstance().Info("application start.");
    int exitCode = 1;
    if (TLanguageManager::GetInstance().LoadDefaultLanguage())
        exitCode = TPublishCli().Run(QCoreApplication::arguments().mid(1));
    FreeUserManager();
    FreeVeltModel();
    TLogger::DestroyAll();
    return exitCode;
}
