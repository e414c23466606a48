#pragma once

#include <language/LanguageErrorHook.h>

// The desktop program's way of showing language failures: the missing-string report window and a
// message box, both modal.
TLanguageErrorHook LanguageErrorWindows();
