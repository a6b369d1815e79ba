#pragma once

// The texts of the core's errors, in one place, so that every front end and test spells them
// the same way. Texts with %d are formats for FormatMessage.

namespace binx::messages {

inline constexpr const char* StreamRead = "Stream read error";
inline constexpr const char* StreamWrite = "Stream write error";
inline constexpr const char* InvalidOperation = "Invalid floating point operation";
inline constexpr const char* DivisionByZero = "Floating point division by zero";
inline constexpr const char* Overflow = "Floating point overflow";
inline constexpr const char* RangeCheck = "Range check error";
inline constexpr const char* OutOfMemory = "Out of memory";
inline constexpr const char* CorrectedCountOutOfRange = "Corrected count out of range in record %d";
// The versions with a layout are the core's to know.
inline constexpr const char* UnsupportedVersion =
    "This program only supports version 6, 7 and 8 BINX files";

}  // namespace binx::messages
