// Runs the real binx-deadtime-cli.exe in this program's console and interrupts a batch rewrite
// as a user does, with Ctrl+C or Ctrl+Break sent to the console's processes.
#include "app/path_text.h"
#include "app/windows_text.h"
#include "tests/app/temp_dir.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <windows.h>

namespace binx {
namespace {

using app::WideFromUtf8;
using testing::BuildFile;
using testing::Osl;
using testing::ReadBytes;
using testing::RecordFields;
using testing::TempDir;
using testing::WriteBytes;

constexpr DWORD kDeadlineMs = 60'000;
constexpr DWORD kNoEvent = MAXDWORD;

std::string Saved(const std::string& path) { return path + " with modified dead time correction successfully stored"; }

// This program goes on when the console's processes are told to stop; the one started here
// decides for itself.
BOOL WINAPI GoOn(DWORD) { return TRUE; }

class WindowsCliInterrupt : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Run from a pipe, as CTest runs it, the program has no console it can use (Wine gives it
    // one that takes no control events): a new one, shared with the program started.
    if (::GetConsoleProcessList(std::array<DWORD, 1>{}.data(), 1) == 0) {
      ::FreeConsole();
      ::AllocConsole();
    }
    ::SetConsoleCtrlHandler(GoOn, TRUE);
  }
  TempDir dir_;
};

struct Ended {
  bool sent = false;  // the event went to the console
  DWORD sendError = 0;
  bool ended = false;
  DWORD status = 0;
  std::vector<std::string> lines;
  std::string err;
};

// The batch in dir, standard output into a pipe read a line at a time, standard error into a
// file, sharing this program's console; event goes to the console once the first line is out.
Ended Interrupted(const std::vector<std::string>& args, const std::filesystem::path& dir, DWORD event) {
  std::wstring commandLine = L"\"" + WideFromUtf8(BINX_CLI_PATH) + L"\"";
  for (const std::string& a : args) commandLine += L" \"" + WideFromUtf8(a) + L"\"";
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  EXPECT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inherited, 0));
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  const std::filesystem::path errPath = dir / "stderr.txt";
  const HANDLE err = ::CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = writeEnd;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(),
                                        &startup, &process);
  EXPECT_TRUE(started);
  ::CloseHandle(writeEnd);
  ::CloseHandle(err);
  Ended ended;
  if (!started) return ended;
  std::string text;
  bool tried = false;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    text.append(buffer, got);
    if (!tried && event != kNoEvent && text.find('\n') != std::string::npos) {
      ended.sent = ::GenerateConsoleCtrlEvent(event, 0) != 0;
      if (!ended.sent) ended.sendError = ::GetLastError();
      tried = true;
    }
  }
  ::CloseHandle(readEnd);
  ended.ended = ::WaitForSingleObject(process.hProcess, kDeadlineMs) == WAIT_OBJECT_0;
  if (!ended.ended) ::TerminateProcess(process.hProcess, 1);
  ::GetExitCodeProcess(process.hProcess, &ended.status);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    ended.lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  const std::vector<std::uint8_t> errBytes = ReadBytes(errPath);
  ended.err.assign(errBytes.begin(), errBytes.end());
  std::filesystem::remove(errPath);
  return ended;
}

// Stopped after the file under way, whose line comes out, and never with the status of a
// batch done: the files not begun are left as they were, and no temporary file stays.
TEST_F(WindowsCliInterrupt, CtrlCOrCtrlBreakStopsABatchAfterTheFileUnderWayAndFails) {
  const std::vector<std::uint8_t> input = BuildFile(8, std::vector<RecordFields>(4000, Osl({1, 2, 3, 4})));
  WriteBytes(dir_.path() / "reference.binx", input);
  constexpr int kFiles = 30;
  std::vector<std::string> files;
  for (int i = 0; i < kFiles; ++i) {
    files.push_back("f" + std::to_string(100 + i) + ".binx");
    WriteBytes(dir_.path() / files.back(), input);
  }
  Ended reference = Interrupted({"rewrite", "reference.binx", "reference.binx", "--dead-time", "100"}, dir_.path(), kNoEvent);
  ASSERT_EQ(reference.status, 0U) << reference.err;
  const std::vector<std::uint8_t> expected = ReadBytes(dir_.path() / "reference.binx");
  struct Row {
    const char* name;
    DWORD event;
  };
  for (const Row row : {Row{"Ctrl+C", CTRL_C_EVENT}, Row{"Ctrl+Break", CTRL_BREAK_EVENT}}) {
    std::filesystem::remove_all(dir_.path() / "out");
    std::filesystem::create_directory(dir_.path() / "out");
    std::vector<std::string> args{"rewrite", "--dead-time", "100", "--output-dir", "out", "--jobs", "1"};
    args.insert(args.end(), files.begin(), files.end());
    Ended batch = Interrupted(args, dir_.path(), row.event);
    ASSERT_TRUE(batch.ended) << row.name;
    // Wine 8 sends no Ctrl+Break to a console's processes (ERROR_INVALID_HANDLE); Windows does.
    if (!batch.sent && row.event == CTRL_BREAK_EVENT) {
      std::cout << row.name << " could not be sent here: error " << batch.sendError << '\n';
      continue;
    }
    ASSERT_TRUE(batch.sent) << row.name;
    EXPECT_EQ(batch.status, static_cast<DWORD>(STATUS_CONTROL_C_EXIT)) << row.name;
    EXPECT_EQ(batch.err, "Interrupted: the files not begun were left as they were.\n") << row.name;
    std::vector<std::string> stored;
    std::vector<std::string> odd;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "out")) {
      const std::string name = app::Utf8Text(std::filesystem::path("out") / entry.path().filename());
      (ReadBytes(entry.path()) == expected ? stored : odd).push_back(Saved(name));
    }
    std::vector<std::string> reported = batch.lines;
    std::sort(reported.begin(), reported.end());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(reported, stored) << row.name;
    EXPECT_THAT(odd, ::testing::IsEmpty()) << row.name;
    EXPECT_GE(stored.size(), 1U) << row.name;
    EXPECT_LT(stored.size(), files.size()) << row.name << ": the batch ended first";
    for (const std::string& file : files) EXPECT_EQ(ReadBytes(dir_.path() / file), input) << row.name << ": " << file;
  }
}

}  // namespace
}  // namespace binx
