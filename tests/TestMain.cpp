#include "TestEnv.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#ifdef ZAN_TEST_WIDGETS
#include <QApplication>
#endif

namespace {
QTemporaryDir* HomeDir = nullptr;
}

QString TestHome() { return HomeDir->path(); }

// Every test binary runs with a throw-away home, data and temporary folder, so tests never touch the
// developer's own files, and with an application object on the main (interface) thread.
int main(int argc, char** argv) {
    QTemporaryDir home;
    HomeDir = &home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toUtf8());
    qputenv("TMPDIR", home.path().toUtf8());
    qputenv("APPDATA", (home.path() + "/AppData").toUtf8());
    qputenv("TEMP", (home.path() + "/Temp").toUtf8());
#ifdef ZAN_TEST_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
