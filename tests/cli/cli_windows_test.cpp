// Runs the real binx-deadtime-cli.exe: arguments in UTF-16 reach the files they name, and the
// output is UTF-8 with the Linux line ends.
#include "app/path_text.h"
#include "app/windows_text.h"
#include "tests/app/temp_dir.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

namespace binx {
namespace {

using app::PathFromUtf8;
using app::WideFromUtf8;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::BuildFile;
using testing::ReadBytes;
using testing::Osl;
using testing::TempDir;
using testing::WriteBytes;

struct Result {
  DWORD status = 0;
  std::string out;
  std::string err;
};

// Quoted as CommandLineToArgvW and the C runtime read it back.
std::wstring Quoted(const std::wstring& word) {
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    text += c;
  }
  text.append(2 * backslashes, L'\\');
  return text + L"\"";
}

HANDLE Inheritable(HANDLE handle) {
  ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

// The program with the words of arguments after it, as they stand, in the folder cwd (this
// process's when empty); standard output into a pipe, or into the file at outFile; standard
// error into a file.
Result RunCommandLine(const std::wstring& arguments, const std::filesystem::path& outFile = {},
                      const std::filesystem::path& cwd = {}) {
  std::wstring commandLine = Quoted(WideFromUtf8(BINX_CLI_PATH)) + L" " + arguments;
  TempDir scratch;
  const HANDLE err = Inheritable(::CreateFileW((scratch.path() / "stderr").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (outFile.empty()) {
    EXPECT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  } else {
    writeEnd = ::CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = Inheritable(writeEnd);
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        cwd.empty() ? nullptr : cwd.c_str(), &startup, &process);
  EXPECT_TRUE(started);
  ::CloseHandle(writeEnd);
  ::CloseHandle(err);
  Result r;
  if (readEnd != nullptr) {
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) r.out.append(buffer, got);
    ::CloseHandle(readEnd);
  }
  if (started) {
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &r.status);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
  }
  const std::vector<std::uint8_t> errBytes = ReadBytes(scratch / "stderr");
  r.err.assign(errBytes.begin(), errBytes.end());
  return r;
}

// Each argument quoted, so that the program takes it as it is.
Result RunCli(const std::vector<std::string>& args, const std::filesystem::path& outFile = {}) {
  std::wstring arguments;
  for (const std::string& a : args) arguments += (arguments.empty() ? L"" : L" ") + Quoted(WideFromUtf8(a));
  return RunCommandLine(arguments, outFile);
}

const std::string kName = "Messung \xC3\xBC \xE2\x82\xAC \xE6\xB8\xAC";

std::vector<std::uint8_t> AFile() { return BuildFile(8, {Osl({100, 200}, 1, 24.7e-9F)}); }

TEST(WindowsCli, Utf16ArgumentsReachTheirFilesAndComeBackAsUtf8) {
  TempDir dir;
  const std::string folder = app::Utf8Text(dir.path());
  WriteBytes(dir.path() / PathFromUtf8(kName + ".binx"), AFile());

  const Result survey = RunCli({"survey", folder + "\\" + kName + ".binx"});
  EXPECT_EQ(survey.status, 0U) << survey.err;
  EXPECT_EQ(survey.out,
            "Dead time correction consistent throughout the BIN file\n"
            "Dead time correction enabled: yes\n"
            "Dead time (ns):  24.7\n");

  const std::string output = folder + "\\" + kName + "_DTmod.binx";
  const Result rewrite = RunCli({"rewrite", folder + "\\" + kName + ".binx", output, "--no-correction"});
  EXPECT_EQ(rewrite.status, 0U) << rewrite.err;
  EXPECT_EQ(rewrite.out, output + " with modified dead time correction successfully stored\n");
  EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(output)));

  const Result missing = RunCli({"survey", folder + "\\" + kName + "-fehlt.binx"});
  EXPECT_EQ(missing.status, 1U);
  EXPECT_THAT(missing.err, StartsWith("Cannot open file \"" + folder + "\\" + kName + "-fehlt.binx\". "));
  EXPECT_THAT(missing.err, EndsWith(".\n"));
  EXPECT_EQ(missing.out, "");
}

// cmd.exe leaves wildcards to the program, which expands * and ? as a Linux shell would (no
// Windows name holds either); one that matches nothing stays a name, and brackets, which
// Windows names may hold, are no pattern.
TEST(WindowsCli, WildcardsInTheArgumentsAreExpanded) {
  TempDir dir;
  WriteBytes(dir.path() / "run1.binx", AFile());
  WriteBytes(dir.path() / "run2.binx", AFile());
  WriteBytes(dir.path() / "notes.txt", {1});
  const std::string verdict = "Dead time correction consistent throughout the BIN file\n";

  const Result both = RunCommandLine(L"survey *.binx", {}, dir.path());
  EXPECT_EQ(both.status, 0U) << both.err;
  // In the order the folder lists them.
  EXPECT_THAT(both.out, HasSubstr("run1.binx\t" + verdict));
  EXPECT_THAT(both.out, HasSubstr("run2.binx\t" + verdict));
  EXPECT_EQ(std::count(both.out.begin(), both.out.end(), '\n'), 6) << both.out;
  EXPECT_EQ(both.err, "");

  const Result one = RunCommandLine(L"survey run?.binx notes.txt", {}, dir.path());
  EXPECT_EQ(one.status, 1U);
  EXPECT_THAT(one.err, HasSubstr("notes.txt: Stream read error.\n"));

  WriteBytes(dir.path() / "x[1].binx", AFile());
  WriteBytes(dir.path() / "x1.binx", {1});
  const Result bracket = RunCommandLine(L"survey x[1].binx", {}, dir.path());
  EXPECT_EQ(bracket.status, 0U) << bracket.err;
  const Result none = RunCommandLine(L"survey *.dat", {}, dir.path());
  EXPECT_EQ(none.status, 1U);
  EXPECT_THAT(none.err, HasSubstr("*.dat"));
}

// Windows takes names without regard to letter case, and the folder says so when asked: a
// clash by case alone loses a file too, for every letter.
TEST(WindowsCli, ABatchThatWouldStoreOverAFileItReadsOrTwiceInOneIsRefused) {
  TempDir dir;
  const std::string folder = app::Utf8Text(dir.path());
  std::filesystem::create_directories(dir.path() / "x");
  std::filesystem::create_directories(dir.path() / "y");
  std::filesystem::create_directories(dir.path() / "out");
  const auto write = [&](const std::string& name) {
    const std::string path = folder + "\\" + name;
    WriteBytes(PathFromUtf8(path), AFile());
    return path;
  };
  const std::string upper = write("x\\A.binx");
  const std::string lower = write("y\\a.BINX");
  const std::string umlaut = write("x\\\xC3\x84.binx");        // Ä
  const std::string smallUmlaut = write("y\\\xC3\xA4.binx");   // ä
  const std::string sigma = write("x\\\xCE\xA3.binx");         // Σ
  const std::string smallSigma = write("y\\\xCF\x83.binx");    // σ
  const std::string zhe = write("x\\\xD0\x96.binx");           // Ж
  const std::string smallZhe = write("y\\\xD0\xB6.binx");      // ж
  const std::string suffixed = write("x\\b.binx");
  const std::string otherSuffixed = write("x\\B.txt");
  struct Row {
    std::vector<std::string> args;
    std::string what;
  };
  const auto same = [](const std::string& a, const std::string& b) {
    return "'" + a + "' and '" + b + "' would be stored in the same file";
  };
  const std::string out = folder + "\\out";
  const std::vector<Row> rows{
      {{"--output-dir", out, upper, lower}, same(upper, lower)},
      {{"--output-dir", out, umlaut, smallUmlaut}, same(umlaut, smallUmlaut)},
      {{"--output-dir", out, sigma, smallSigma}, same(sigma, smallSigma)},
      {{"--output-dir", out, zhe, smallZhe}, same(zhe, smallZhe)},
      {{"--suffix", "_x", suffixed, otherSuffixed}, same(suffixed, otherSuffixed)},
      {{"--output-dir", folder + "\\X", upper}, "'" + upper + "' would be stored over itself, which only --in-place does"},
      {{"--suffix", "", upper}, "--suffix cannot be empty"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args{"rewrite", "--no-correction"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Result r = RunCli(args);
    EXPECT_EQ(r.status, 2U) << row.what;
    EXPECT_THAT(r.err, StartsWith("binx-deadtime-cli: rewrite: " + row.what + "\n")) << row.what;
    EXPECT_EQ(r.out, "") << row.what;
  }
  // Nothing stored, and no probe left behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "x"), std::filesystem::directory_iterator()), 6);
  EXPECT_EQ(ReadBytes(PathFromUtf8(upper)), AFile());
  EXPECT_EQ(ReadBytes(PathFromUtf8(lower)), AFile());
}

TEST(WindowsCli, UsageErrorsExitWithTwo) {
  const Result r = RunCli({"rewrite", "a.binx"});
  EXPECT_EQ(r.status, 2U);
  EXPECT_THAT(r.err, StartsWith("binx-deadtime-cli: rewrite: missing OUTPUT\n"));
}

}  // namespace
}  // namespace binx
