#pragma once

namespace binx::ui {

// The application-wide busy cursor for its lifetime: the cursor that was in force before
// comes back on every way out of the scope, an exception included.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace binx::ui
