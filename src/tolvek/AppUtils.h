#pragma once

#include <QString>

// Where the program keeps its files. These only compose paths; nothing is created here, except the
// private temporary folder on Linux (see GetTempFolder).

// The user's roaming data folder: %APPDATA% on Windows, ~/.local/share (XDG data home) elsewhere.
QString GetHomeFolder();
// The user's own temporary folder: %TEMP% on Windows; <temp>/zanthera-<uid> (mode 0700) elsewhere.
QString GetTempFolder();
QString GetDocumentsFolder();

QString GetDataFolder();       // Home/VeltForQx
QString GetConfigFolder();     // data folder/config
QString GetLanguageFolder();   // data folder/language
QString GetUpdateFolder();     // data folder/update
QString GetPrototypeXmlFile(); // data folder/prototype.xml
QString GetOptionsFile();      // data folder/options.zto
QString GetUserFile();         // data folder/VeltForAxure.dat
QString GetLogFolder();        // Home/Logs

// Package files of a prototype, named by its ID, in the temporary folder.
QString GetPatchZipFile(const QString& name);
QString GetUploadZipFile(const QString& name);
