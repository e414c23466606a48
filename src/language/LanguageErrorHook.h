#pragma once

#include <QString>
#include <functional>

class TLanguageErrorTexts;

// How the language manager shows its failures. The desktop program installs windows (the
// missing-string report and a message box); without them both are printed to standard error.
struct TLanguageErrorHook {
    // The list of missing texts; the caption and heading come from the active error texts.
    std::function<void(const TLanguageErrorTexts& texts, const QString& report)> ShowMissingStrings;
    // A plain message.
    std::function<void(const QString& text)> ShowMessage;

    static TLanguageErrorHook StandardError();
};
