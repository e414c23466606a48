#pragma once

#include <QString>

// Built-in defaults of the settings that hold keys. Each setting is an environment variable of the same
// name; an unset or empty variable means the default below.

// Passphrase of the encrypted user file (44 printable characters).
inline constexpr char ZANTHERA_FILE_PASSPHRASE_DEFAULT[] = "SB@i.-6~A24KY/p19PC}14K*J#)od%_ZM:l!-Tx^&^Qh";
// DES key of stored account fields (40 printable characters; the first 8 take effect).
inline constexpr char ZANTHERA_FIELD_KEY_DEFAULT[] = "$^0aKTgt7]ewj+1wu6=K1$E^C_7,UEh::CW3F<>?";

// The setting's value: its environment variable, or the default when that is unset or empty.
inline QString SettingValue(const char* name, const char* defaultValue) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromUtf8(defaultValue) : value;
}
