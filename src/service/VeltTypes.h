#pragma once

#include <QString>

// Result kinds of the service calls, and the checks of sign-in input.

// How urgent an update of the client is; utNoraml is an ordinary update.
enum class TPluginUpdateType { utNone, utNoraml, utImportant, utForce, utError };
// What the service needs of a publication: nothing, the whole prototype, or a patch.
enum class TCheckPageHashType { phNoUpload, phFull, phPatch };
// The state of the service's processing of an uploaded package.
enum class TCheckUploadZipTaskType { ztProcessing, ztFinished };

// An e-mail address of at most 50 characters.
bool IsValidEmail(const QString& text);
// Eleven digits, the first being 1.
bool IsValidPhone(const QString& text);
// More than five characters.
bool IsValidPassword(const QString& text);
