#include "platform.h"

#include "app/path_text.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <io.h>
#include <stdio.h>
#include <windows.h>

namespace binx::cli::platform {

namespace {

// The C library's stat gives every file the same inode on Windows; the volume serial number
// and the file index are what tell two files apart.
std::optional<BY_HANDLE_FILE_INFORMATION> InformationOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || ::GetFileType(handle) != FILE_TYPE_DISK ||
      ::GetFileInformationByHandle(handle, &information) == 0) {
    return std::nullopt;
  }
  return information;
}

// Opened for no access at all, so that neither a reader nor a writer elsewhere is in the way;
// backup semantics let a folder be opened too.
std::optional<BY_HANDLE_FILE_INFORMATION> InformationOf(const std::string& path) {
  const HANDLE handle = ::CreateFileW(app::PathFromUtf8(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<BY_HANDLE_FILE_INFORMATION> information = InformationOf(handle);
  ::CloseHandle(handle);
  return information;
}

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return FileId{information.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

}  // namespace

bool StandardErrorIsTerminal() { return ::_isatty(::_fileno(stderr)) != 0; }

unsigned ProcessorCount() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}

std::optional<FileId> IdentityOf(const std::string& path) {
  const std::optional<BY_HANDLE_FILE_INFORMATION> information = InformationOf(path);
  if (!information) return std::nullopt;
  return IdOf(*information);
}

std::optional<std::uint64_t> SizeOf(const std::string& path) {
  const std::optional<BY_HANDLE_FILE_INFORMATION> information = InformationOf(path);
  if (!information || (information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  return (static_cast<std::uint64_t>(information->nFileSizeHigh) << 32) | information->nFileSizeLow;
}

// Only a file on a disk has an identity: a pipe or a console has no path that names it.
bool IsStandardOutput(const std::string& path) {
  const std::optional<BY_HANDLE_FILE_INFORMATION> standardOutput = InformationOf(::GetStdHandle(STD_OUTPUT_HANDLE));
  const std::optional<BY_HANDLE_FILE_INFORMATION> target = InformationOf(path);
  return standardOutput && target && IdOf(*standardOutput) == IdOf(*target);
}

// Windows takes names without regard to letter case, and resolves ".." in a path before any
// folder is looked at.
int FolderError(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(app::PathFromUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
}

StopOnSignal::StopOnSignal() = default;
StopOnSignal::~StopOnSignal() = default;
bool StopAsked() { return false; }
void EndIfStopAsked() {}

}  // namespace binx::cli::platform
