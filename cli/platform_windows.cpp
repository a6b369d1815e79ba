#include "platform.h"

#include "app/path_text.h"
#include "app/windows_text.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <thread>
#include <utility>

#include <fcntl.h>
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

namespace {

// MB_ERR_INVALID_CHARS: a byte that has no character in a double-byte code page fails rather
// than becoming a question mark, a name of some other file.
std::optional<std::string> AnsiToUtf8(std::string_view bytes) {
  if (bytes.empty()) return std::string();
  const int length = static_cast<int>(bytes.size());
  const int size = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  if (::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), size) != size) {
    return std::nullopt;
  }
  return app::Utf8FromWide(wide);
}

}  // namespace

SystemNames NamesOfSystem() { return {32767, true, AnsiToUtf8, "code page " + std::to_string(::GetACP())}; }

void ReadStandardInputAsBytes() { ::_setmode(::_fileno(stdin), _O_BINARY); }

// Only a file on a disk has an identity: a pipe or a console has no path that names it.
bool IsStandardOutput(const std::string& path) {
  const std::optional<BY_HANDLE_FILE_INFORMATION> standardOutput = InformationOf(::GetStdHandle(STD_OUTPUT_HANDLE));
  const std::optional<BY_HANDLE_FILE_INFORMATION> target = InformationOf(path);
  return standardOutput && target && IdOf(*standardOutput) == IdOf(*target);
}

std::optional<std::string> StandardOutputPath() { return std::nullopt; }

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

namespace {

// The control event that asked to stop, plus one; 0 while none has.
std::atomic<DWORD> stopEvent{0};

// Runs in a thread of its own. A closed console ends the program once this returns, or a few
// seconds after: its handler keeps the program for that long, so that the files under way can
// finish and their lines go out.
BOOL WINAPI AskToStop(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  DWORD none = 0;
  // A second one is left to the next handler, the system's at last, which ends the program.
  if (!stopEvent.compare_exchange_strong(none, event + 1)) return FALSE;
  if (event == CTRL_CLOSE_EVENT) ::Sleep(INFINITE);
  return TRUE;
}

}  // namespace

StopOnSignal::StopOnSignal() {
  stopEvent.store(0);
  ::SetConsoleCtrlHandler(AskToStop, TRUE);
}

StopOnSignal::~StopOnSignal() { ::SetConsoleCtrlHandler(AskToStop, FALSE); }

bool StopAsked() { return stopEvent.load() != 0; }

// std::exit flushes the streams and gives the console its code page back.
void EndIfStopAsked(std::ostream& err) {
  if (!StopAsked()) return;
  err << "Interrupted: the files not begun were left as they were.\n";
  err.flush();
  std::exit(static_cast<int>(STATUS_CONTROL_C_EXIT));
}

struct StoredLine::Parts {
  std::string Text;
};

StoredLine::StoredLine(bool toStandardError, std::string text)
    : toStandardError_(toStandardError), parts_(std::make_unique<Parts>(Parts{std::move(text)})) {}

StoredLine::~StoredLine() = default;

void StoredLine::WriteTo(std::ostream& stream) { stream << parts_->Text << std::flush; }

}  // namespace binx::cli::platform
