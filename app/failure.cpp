#include "failure.h"

#include "core/messages.h"

#include <new>

namespace binx::app {

Failure FailureOf(const std::exception_ptr& exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const BinxError& error) {
    return {error.Kind(), error.what()};
  } catch (const std::bad_alloc&) {
    // The library's own words for it ("std::bad_alloc") mean nothing to a user.
    return {ErrorKind::OutOfMemory, messages::OutOfMemory};
  } catch (const std::exception& error) {
    return {std::nullopt, error.what()};
  }
}

Failure CurrentFailure() { return FailureOf(std::current_exception()); }

}  // namespace binx::app
