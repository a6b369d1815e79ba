#include "standard_output.h"

#include "app/path_text.h"

#include <windows.h>

namespace binx::cli {

namespace {

bool IdentityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information) {
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetFileType(handle) == FILE_TYPE_DISK &&
         ::GetFileInformationByHandle(handle, &information) != 0;
}

}  // namespace

// The C library's stat gives every file the same inode on Windows; the volume and file index
// are what tell two files apart. Only a file on a disk has them: a pipe has no path to name it.
bool IsStandardOutput(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION standardOutput{};
  if (!IdentityOf(::GetStdHandle(STD_OUTPUT_HANDLE), standardOutput)) return false;
  const HANDLE target = ::CreateFileW(app::PathFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = IdentityOf(target, information);
  if (target != INVALID_HANDLE_VALUE) ::CloseHandle(target);
  return known && information.dwVolumeSerialNumber == standardOutput.dwVolumeSerialNumber &&
         information.nFileIndexHigh == standardOutput.nFileIndexHigh &&
         information.nFileIndexLow == standardOutput.nFileIndexLow;
}

}  // namespace binx::cli
