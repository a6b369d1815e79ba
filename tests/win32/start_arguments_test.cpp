#include "win32/start_arguments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <windows.h>

namespace {

using binx::win32::ParseStartArguments;
using binx::win32::StartArguments;
using Action = StartArguments::Action;
using ::testing::HasSubstr;

std::wstring Absolute(const std::wstring& file) {
  wchar_t absolute[MAX_PATH] = {};
  GetFullPathNameW(file.c_str(), MAX_PATH, absolute, nullptr);
  return absolute;
}

struct ArgumentsCase {
  const char* Name;
  std::vector<std::wstring> Words;
  Action What;
  std::wstring File;
  std::wstring TextHas;
};

void PrintTo(const ArgumentsCase& row, std::ostream* out) { *out << row.Name; }


class StartWords : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(StartWords, SayWhatTheProgramDoes) {
  const ArgumentsCase& row = GetParam();
  const StartArguments parsed = ParseStartArguments(row.Words);
  EXPECT_EQ(parsed.What, row.What);
  EXPECT_EQ(parsed.File, row.File);
  EXPECT_THAT(parsed.Text, HasSubstr(row.TextHas));
}

INSTANTIATE_TEST_SUITE_P(
    Words, StartWords,
    ::testing::Values(
        ArgumentsCase{"None", {L"binx-deadtime.exe"}, Action::Run, L"", L""},
        // As the file association calls it.
        ArgumentsCase{"AbsoluteFile", {L"binx-deadtime.exe", L"C:\\data\\run 1.binx"}, Action::OpenFile,
                      L"C:\\data\\run 1.binx", L""},
        ArgumentsCase{"RelativeFile", {L"binx-deadtime.exe", L"run.binx"}, Action::OpenFile, Absolute(L"run.binx"), L""},
        ArgumentsCase{"FileLikeAnOption", {L"x.exe", L"--", L"-run.binx"}, Action::OpenFile, Absolute(L"-run.binx"), L""},
        ArgumentsCase{"Version", {L"x.exe", L"--version"}, Action::ShowVersion, L"", L"binx-deadtime 1.0.0.0"},
        ArgumentsCase{"Help", {L"x.exe", L"--help"}, Action::ShowHelp, L"", L"[FILE]"},
        ArgumentsCase{"UnknownOption", {L"x.exe", L"--fast"}, Action::UsageError, L"", L"Unknown option '--fast'."},
        ArgumentsCase{"TwoFiles", {L"x.exe", L"a.binx", L"b.binx"}, Action::UsageError, L"",
                      L"'b.binx' is one too many."},
        ArgumentsCase{"EmptyFile", {L"x.exe", L""}, Action::UsageError, L"", L"FILE is empty."}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
