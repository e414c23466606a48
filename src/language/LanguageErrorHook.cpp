/*
 * Supplies the hook used when no windows are installed: both the missing-strings report, under its
 * heading text, and plain messages go to standard error as UTF-8 lines.
 */
#include "LanguageErrorHook.h"

#include "LanguageErrorTexts.h"

#include <cstdio>

namespace {

void PrintError(const QString& text) {
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

} // namespace

TLanguageErrorHook TLanguageErrorHook::StandardError() {
    return {
        [](const TLanguageErrorTexts& texts, const QString& report) {
            PrintError(texts.Text(TLanguageErrorTexts::StringMissingTitle) + QLatin1Char('\n') + report);
        },
        PrintError,
    };
}
