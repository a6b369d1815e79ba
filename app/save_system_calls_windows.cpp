#include "save_system_calls.h"

namespace binx::app {

HANDLE SaveSystemCalls::Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  return ::CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

BOOL SaveSystemCalls::Write(HANDLE file, const void* bytes, DWORD n, DWORD* written) {
  return ::WriteFile(file, bytes, n, written, nullptr);
}

BOOL SaveSystemCalls::Flush(HANDLE file) { return ::FlushFileBuffers(file); }

BOOL SaveSystemCalls::Close(HANDLE file) { return ::CloseHandle(file); }

BOOL SaveSystemCalls::SetInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* information, DWORD size) {
  return ::SetFileInformationByHandle(file, kind, information, size);
}

BOOL SaveSystemCalls::Move(const wchar_t* from, const wchar_t* to, DWORD flags) { return ::MoveFileExW(from, to, flags); }

BOOL SaveSystemCalls::Delete(const wchar_t* path) { return ::DeleteFileW(path); }

}  // namespace binx::app
