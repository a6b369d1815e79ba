#include "locale_separator.h"

#include "app/windows_text.h"

#include <windows.h>

namespace binx::win32 {

std::string UserDecimalSeparator() {
  // The locale allows up to three characters and the terminating zero.
  wchar_t separator[8] = {};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) <= 1) return ".";
  return app::Utf8FromWide(separator);
}

std::string UserThousandsSeparator() {
  wchar_t separator[8] = {};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) == 0) return ",";
  return app::Utf8FromWide(separator);
}

}  // namespace binx::win32
