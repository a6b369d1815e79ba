#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace binx {

// What went wrong, for callers and tests that must tell failures apart without reading the
// text shown to a user.
enum class ErrorKind {
  StreamRead,
  StreamWrite,
  RangeCheck,
  InvalidOperation,
  DivisionByZero,
  Overflow,
  OutOfMemory,
  CountOutOfRange,
  UnsupportedVersion,
  CannotOpen,
  CannotCreate,
  InvalidNumberText,
};

// The one error type of the program: a kind, and the exact message the user is shown
// (before the error box adds its full stop).
class BinxError : public std::runtime_error {
 public:
  // The kind's own fixed text (see TextOf).
  explicit BinxError(ErrorKind kind);
  BinxError(ErrorKind kind, const std::string& message);

  [[nodiscard]] ErrorKind Kind() const noexcept { return kind_; }

 private:
  ErrorKind kind_;
};

// The fixed text of a kind whose message never varies; empty for the kinds whose message
// names a path, a record or a text (their raisers format it).
[[nodiscard]] const char* TextOf(ErrorKind kind);

// Replaces each %s or %d of format, in order, by the next argument.
std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args);

}  // namespace binx
