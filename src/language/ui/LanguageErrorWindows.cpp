/*
 * Builds the desktop hook pair: the first shows the missing-text report in a modal window, the
 * second a critical message box titled with the application's display name.
 */
#include "LanguageErrorWindows.h"

#include "FrmLanguageStringError.h"

#include <QGuiApplication>
#include <QMessageBox>

TLanguageErrorHook LanguageErrorWindows() {
    return {
        [](const TLanguageErrorTexts& texts, const QString& report) {
            TFrmLanguageStringError window(texts);
            window.SetErrorText(report);
            window.exec();
        },
        [](const QString& text) {
            QMessageBox::critical(nullptr, QGuiApplication::applicationDisplayName(), text);
        },
    };
}
