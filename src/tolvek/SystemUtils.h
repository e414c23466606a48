#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <memory>

class QIODevice;

// Small stateless helpers shared by every subsystem.

// The platform's path separator, and two path parts joined by it.
QChar PathDelim();
QString JoinPath(const QString& folder, const QString& name);

// Creates a folder and every missing folder above it, outermost first. A relative path is taken
// under the user's Documents folder. More than 99 missing levels raise EDirPathError
// "Dir is Invalid." before anything is created; a folder that cannot be made raises
// std::filesystem::filesystem_error.
void ForceFolder(const QString& folder);
// ForceFolder of the folder that holds the file.
void ForceFileFolder(const QString& fileName);
// Deletes the file if it exists, read-only or not. With raiseError a failed deletion throws
// ETolvekError; otherwise failures are ignored.
void DeleteFileIfExists(const QString& fileName, bool raiseError = false);

// MD5 as 32 upper-case hexadecimal digits: of a device's whole content from position 0, and of a
// text's UTF-8 bytes.
QString StreamMD5(QIODevice& stream);
QString TextMD5(const QString& text);

// n characters drawn uniformly from A-Z, a-z and 0-9 by a cryptographic generator.
QString RandomText(int length);

// Decimal numbers with "." whatever the user's regional settings say. TextToFloat throws
// EConvertError on a malformed text.
QString FloatToText(double value);
double TextToFloat(const QString& text);
// Sets the process-wide C number format to "." (done once at start).
void InitNumberFormat();

// "(width,height)"
QString SizeToText(int width, int height);

// Percent-encoding for a web address and back; a text that cannot be converted is returned as is.
QString UrlEncodeSafe(const QString& text);
QString UrlDecodeSafe(const QString& text);

// A read-only stream over the program's resource of that name; throws ETolvekError when missing.
std::unique_ptr<QIODevice> LoadResourceStream(const QString& name);

// "windows", "linux" or "macos": the platform this build runs on.
QString PlatformName();
// A new random GUID, 36 upper-case characters with hyphens, no braces.
QString NewGuidText();
// The path with its separators turned into the platform's own.
QString SlashToBackslash(const QString& path);
// The mouse position in screen coordinates; throws ETolvekError without a graphical application.
QPoint GetMousePosition();

[[noreturn]] void RaiseUnknownError();
[[noreturn]] void RaiseTolvekError(const QString& message);

// Opens a web address (or document) with the desktop's default handler.
void ShellOpen(const QString& target, bool maximized = false);
// The argument list as one parameter text: separated by one blank, an argument holding a blank in
// double quote marks.
QString JoinShellParams(const QStringList& params);
// Starts a program with those arguments, detached.
void ShellOpenWithParams(const QString& fileName, const QStringList& params, bool show = true);
