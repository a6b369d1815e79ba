#pragma once

// The texts that the front ends show of opening, saving and reading numbers. Texts with %s
// are formats for FormatMessage.

namespace binx::app::messages {

inline constexpr const char* CannotOpenFile = "Cannot open file \"%s\". %s";
inline constexpr const char* CannotCreateFile = "Cannot create file \"%s\". %s";
// Reasons for the two frames above where the system has no words of its own.
inline constexpr const char* NotARegularFile = "Not a regular file";
inline constexpr const char* IsASocket = "Is a socket";
inline constexpr const char* IsABlockDevice = "Is a block device";
inline constexpr const char* NameNotUtf8 = "The name is not UTF-8 text";
// CON, AUX, COM1...: a name that Windows gives a device in every folder.
inline constexpr const char* SystemDevice = "%s is a device of the system, not a file";
inline constexpr const char* NoPermissionInFolder = "Permission denied to create a file in folder \"%s\"";
inline constexpr const char* InvalidFloatText = "'%s' is not a valid floating point value";

inline constexpr const char* VerdictConsistent =
    "Dead time correction consistent throughout the BIN file";
inline constexpr const char* VerdictNotConsistent =
    "Dead time correction is not consistent throughout the BIN file";
inline constexpr const char* SavedSuffix = " with modified dead time correction successfully stored";

}  // namespace binx::app::messages
