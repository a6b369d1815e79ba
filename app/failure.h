#pragma once

#include "core/binx_error.h"

#include <exception>
#include <optional>
#include <string>

namespace binx::app {

// What a failed action tells its user: the kind, where the program raised it itself, and the
// message before the full stop an error line or box adds.
struct Failure {
  std::optional<ErrorKind> Kind;  // none for an exception the program did not raise as its own
  std::string Message;
};

// The failure an exception stands for: a BinxError's kind and text; std::bad_alloc (a
// reservation the free store could not meet, std::bad_array_new_length among them) as
// "Out of memory" of kind OutOfMemory; any other std::exception by its own text and without a
// kind. An exception that is not a std::exception is thrown on.
[[nodiscard]] Failure FailureOf(const std::exception_ptr& exception);  // not empty

// FailureOf the exception being handled; for use in a catch block.
[[nodiscard]] Failure CurrentFailure();

}  // namespace binx::app
