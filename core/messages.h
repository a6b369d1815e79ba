#pragma once

// Every text the program shows a user, in one place, so that the front ends and the tests
// spell them the same way. Texts with %s or %d are formats for FormatMessage.

namespace binx::messages {

inline constexpr const char* StreamRead = "Stream read error";
inline constexpr const char* StreamWrite = "Stream write error";
inline constexpr const char* InvalidOperation = "Invalid floating point operation";
inline constexpr const char* DivisionByZero = "Floating point division by zero";
inline constexpr const char* Overflow = "Floating point overflow";
inline constexpr const char* RangeCheck = "Range check error";
inline constexpr const char* OutOfMemory = "Out of memory";
inline constexpr const char* CorrectedCountOutOfRange = "Corrected count out of range in record %d";

inline constexpr const char* CannotOpenFile = "Cannot open file \"%s\". %s";
inline constexpr const char* CannotCreateFile = "Cannot create file \"%s\". %s";
inline constexpr const char* UnsupportedVersion =
    "This program only supports version 6, 7 and 8 BINX files";
inline constexpr const char* InvalidFloatText = "'%s' is not a valid floating point value";

inline constexpr const char* VerdictConsistent =
    "Dead time correction consistent throughout the BIN file";
inline constexpr const char* VerdictNotConsistent =
    "Dead time correction is not consistent throughout the BIN file";
inline constexpr const char* SavedSuffix = " with modified dead time correction successfully stored";

}  // namespace binx::messages
