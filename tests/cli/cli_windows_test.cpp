// Runs the real binx-deadtime-cli.exe: arguments in UTF-16 reach the files they name, and the
// output is UTF-8 with the Linux line ends.
#include "app/path_text.h"
#include "app/windows_text.h"
#include "tests/app/temp_dir.h"
#include "tests/cli/windows_quoting.h"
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
using testing::Quoted;
using testing::TempDir;
using testing::WriteBytes;

struct Result {
  DWORD status = 0;
  std::string out;
  std::string err;
};

HANDLE Inheritable(HANDLE handle) {
  ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

// The program with the words of arguments after it, as they stand, in the folder cwd (this
// process's when empty); standard input from the file at inFile, if any; standard output into
// a pipe, or into the file at outFile; standard error into a file.
Result RunCommandLine(const std::wstring& arguments, const std::filesystem::path& outFile = {},
                      const std::filesystem::path& cwd = {}, const std::filesystem::path& inFile = {}) {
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
  const HANDLE in = inFile.empty() ? nullptr
                                   : Inheritable(::CreateFileW(inFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  startup.hStdInput = in;
  startup.hStdOutput = Inheritable(writeEnd);
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        cwd.empty() ? nullptr : cwd.c_str(), &startup, &process);
  EXPECT_TRUE(started);
  ::CloseHandle(writeEnd);
  ::CloseHandle(err);
  if (in != nullptr) ::CloseHandle(in);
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

// Standard output has no name here to store through: "-" is refused as OUTPUT as it is as a
// file to read, and a file called "-" is named with its folder.
TEST(WindowsCli, ADashIsRefusedWithTheNameOfTheFileCalledDash) {
  TempDir dir;
  const std::string input = app::Utf8Text(dir.path()) + "\\a.binx";
  WriteBytes(PathFromUtf8(input), AFile());
  struct Row {
    std::vector<std::string> args;
    std::string firstLine;
  };
  const std::vector<Row> rows{
      {{"rewrite", input, "-", "--no-correction"},
       "binx-deadtime-cli: rewrite: '-' as OUTPUT would be standard output, which is not written on this system; "
       ".\\- names a file called -"},
      {{"survey", "-"},
       "binx-deadtime-cli: survey: '-' as FILE would be standard input, which is not read; .\\- names a file called -"},
  };
  for (const Row& row : rows) {
    const Result r = RunCli(row.args);
    EXPECT_EQ(r.status, 2U) << row.firstLine;
    EXPECT_THAT(r.err, StartsWith(row.firstLine + "\n"));
    EXPECT_EQ(r.out, "") << row.firstLine;
  }
  const std::string dash = app::Utf8Text(dir.path()) + "\\-";
  const Result r = RunCli({"rewrite", input, dash, "--no-correction"});
  EXPECT_EQ(r.status, 0U) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "-"));
}

// The lists Windows tools write: Notepad's UTF-8 with a byte order mark, PowerShell 5.1's
// UTF-16LE, cmd's "dir /b > list.txt" in the ANSI code page; from a file and from standard
// input, which must not end at a byte 0x1A (U+011A in UTF-16LE holds one).
TEST(WindowsCli, ListsInTheEncodingsWindowsToolsWrite) {
  TempDir dir;
  const std::wstring muller = L"M\u00FCller.binx";
  const std::wstring caron = L"\u011Ea\u011A.binx";
  WriteBytes(dir.path() / "a.binx", AFile());
  WriteBytes(dir.path() / muller, AFile());
  WriteBytes(dir.path() / caron, AFile());
  const auto verdicts = [](const std::string& name) {
    return name + "\tDead time correction consistent throughout the BIN file\n" + name +
           "\tDead time correction enabled: yes\n" + name + "\tDead time (ns):  24.7\n";
  };
  const std::string mullerUtf8 = app::Utf8FromWide(muller);
  const std::string expected = verdicts("a.binx") + verdicts(mullerUtf8);
  const auto utf16 = [](const std::wstring& text) {
    std::string bytes = "\xFF\xFE";
    for (const wchar_t unit : text) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>((unit >> 8) & 0xFF);
    }
    return bytes;
  };
  BOOL lost = FALSE;
  char ansi[64] = {};
  const int ansiSize = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, muller.c_str(), static_cast<int>(muller.size()), ansi,
                                             sizeof ansi, nullptr, &lost);
  ASSERT_GT(ansiSize, 0);
  const std::string ansiMuller(ansi, static_cast<std::size_t>(ansiSize));
  ASSERT_FALSE(lost) << "the ANSI code page " << ::GetACP() << " has no u with diaeresis";
  struct Row {
    const char* name;
    std::string list;
    DWORD status;
    std::string out;  // or, where status is 2, the first line on standard error
  };
  const std::vector<Row> rows{
      {"UTF-8 with its mark", "\xEF\xBB\xBF" "a.binx\r\n" + mullerUtf8 + "\r\n", 0, expected},
      {"UTF-8 without a mark", "a.binx\r\n" + mullerUtf8 + "\r\n", 0, expected},
      {"UTF-16LE with its mark", utf16(L"a.binx\r\n" + muller + L"\r\n"), 0, expected},
      {"UTF-16LE with a byte 0x1A", utf16(caron + L"\r\n" + L"a.binx\r\n"), 0, verdicts(app::Utf8FromWide(caron)) + verdicts("a.binx")},
      {"the ANSI code page", "a.binx\r\n" + ansiMuller + "\r\n", 0, expected},
      {"not UTF-8 after its mark", "\xEF\xBB\xBF" "a.binx\r\n" + ansiMuller + "\r\n", 2,
       "line 2 of LIST is not UTF-8, as the list's byte order mark says it is"},
      {"32767 UTF-16 units", "a.binx\r\n" + std::string(32767, 'x') + "\r\n", 1, ""},
      {"32768 UTF-16 units", "a.binx\r\n" + std::string(32768, 'x') + "\r\n", 2,
       "line 2 of LIST is longer than any path the system takes (32767 UTF-16 units)"},
  };
  const std::filesystem::path list = dir.path() / "list.txt";
  for (const Row& row : rows) {
    WriteBytes(list, std::vector<std::uint8_t>(row.list.begin(), row.list.end()));
    for (const bool piped : {false, true}) {
      const std::string name = std::string(row.name) + (piped ? ", from standard input" : "");
      const Result r = piped ? RunCommandLine(L"survey --files-from -", {}, dir.path(), list)
                             : RunCommandLine(L"survey --files-from list.txt", {}, dir.path());
      EXPECT_EQ(r.status, row.status) << name << ": " << r.err;
      if (row.status == 2) {
        std::string error = row.out;
        error.replace(error.find("LIST"), 4, piped ? "'-'" : "'list.txt'");
        EXPECT_THAT(r.err, StartsWith("binx-deadtime-cli: survey: --files-from: " + error + "\n")) << name;
      } else if (row.status == 0) {
        EXPECT_EQ(r.out, row.out) << name;
        EXPECT_EQ(r.err, "") << name;
      } else {
        EXPECT_THAT(r.err, HasSubstr(": Cannot open file \"")) << name;
      }
    }
  }
}

// CON, AUX, COM1... name a device in every folder (under Wine AUX and COM1 are serial ports that
// wait for ever): refused, whether written or read; NUL is written to.
TEST(WindowsCli, ADeviceOfTheSystemIsNeitherWrittenNorRead) {
  TempDir dir;
  WriteBytes(dir / "in.binx", AFile());
  const std::string folder = app::Utf8Text(dir.path());
  struct Row {
    std::vector<std::string> args;
    DWORD status;
    std::string out;
    std::string err;
  };
  const std::string device = " is a device of the system, not a file.\n";
  for (const Row& row : std::vector<Row>{
           {{"rewrite", "in.binx", "AUX", "--no-correction"}, 1, "", "Cannot create file \"" + folder + "\\AUX\". AUX" + device},
           {{"rewrite", "in.binx", "com1.binx", "--dead-time", "10"}, 1, "",
            "Cannot create file \"" + folder + "\\com1.binx\". COM1" + device},
           {{"survey", "Con"}, 1, "", "Cannot open file \"" + folder + "\\Con\". CON" + device},
           {{"rewrite", "in.binx", "NUL", "--no-correction"}, 0, "NUL with modified dead time correction successfully stored\n", ""},
       }) {
    std::wstring arguments;
    for (const std::string& a : row.args) arguments += L" " + Quoted(WideFromUtf8(a));
    const Result r = RunCommandLine(arguments, {}, dir.path());
    const std::string what = ::testing::PrintToString(row.args);
    EXPECT_EQ(r.status, row.status) << what;
    EXPECT_EQ(r.out, row.out) << what;
    EXPECT_EQ(r.err, row.err) << what;
  }
  EXPECT_THAT(dir.Names(), ::testing::ElementsAre("in.binx"));
}

// What the console reader saw of the program run in a console of its own: its exit status, and
// the screen's lines.
struct Screen {
  DWORD status = 0;
  std::vector<std::string> lines;
};

Screen RunInAConsole(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  TempDir scratch;
  std::wstring commandLine = Quoted(WideFromUtf8(BINX_CONSOLE_READER_PATH)) + L" " + Quoted((scratch / "screen").native()) +
                             L" " + Quoted(cwd.native()) + L" " + Quoted(WideFromUtf8(BINX_CLI_PATH));
  for (const std::string& a : args) commandLine += L" " + Quoted(WideFromUtf8(a));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // A console of its own, without a window, which Wine makes without a display too.
  const BOOL started =
      ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  EXPECT_TRUE(started);
  Screen screen;
  if (!started) return screen;
  EXPECT_EQ(::WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0);
  DWORD readerStatus = 1;
  ::GetExitCodeProcess(process.hProcess, &readerStatus);
  EXPECT_EQ(readerStatus, 0U) << "the console reader failed";
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  const std::vector<std::uint8_t> bytes = ReadBytes(scratch / "screen");
  std::string text(bytes.begin(), bytes.end());
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    screen.lines.push_back(text.substr(start, end - start));
  }
  if (!screen.lines.empty()) {
    screen.status = static_cast<DWORD>(std::stoul(screen.lines.front()));
    screen.lines.erase(screen.lines.begin());
  }
  return screen;
}

// The lines as a console shows them: a tab moves on to the next column of eight, and the blanks
// at the end of a line are those the console fills it up with.
std::vector<std::string> AsShown(const std::string& text) {
  std::vector<std::string> lines;
  std::wstring line;
  for (const wchar_t c : WideFromUtf8(text)) {
    if (c == L'\n') {
      while (!line.empty() && line.back() == L' ') line.pop_back();
      lines.push_back(app::Utf8FromWide(line));
      line.clear();
    } else if (c == L'\t') {
      line.append(8 - line.size() % 8, L' ');
    } else {
      line += c;
    }
  }
  return lines;
}

// Every line a console shows holds the names as they are, with no code page set for it:
// the text reaches the console in UTF-16, never a UTF-8 sequence split across two writes.
TEST(WindowsCli, AConsoleShowsTheNamesAsTheyAreInEveryLine) {
  TempDir dir;
  const std::string name = "M\xC3\xBCller \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xE1\x83\xA5";  // Müller Ωμέγα ქ
  WriteBytes(dir.path() / PathFromUtf8(name + ".binx"), BuildFile(8, {Osl({100, 200}, 1, 24.7e-9F), Osl({5}, 1, 24.7e-9F)}));
  WriteBytes(dir.path() / "b.binx", AFile());
  struct Row {
    const char* what;
    std::vector<std::string> args;
    DWORD status;
  };
  for (const Row& row : std::vector<Row>{
           {"survey", {"survey", name + ".binx", "b.binx", name + "-fehlt.binx"}, 1},
           {"records", {"records", name + ".binx", "b.binx"}, 0},
           // One at a time: the lines of stored files come in the order they were stored.
           {"rewrite", {"rewrite", "--jobs", "1", "--suffix", "_" + name, "--no-correction", name + ".binx", "b.binx"}, 0},
       }) {
    std::wstring arguments;
    for (const std::string& a : row.args) arguments += L" " + Quoted(WideFromUtf8(a));
    const Result piped = RunCommandLine(arguments, {}, dir.path());
    ASSERT_EQ(piped.status, row.status) << row.what << ": " << piped.err;
    ASSERT_THAT(piped.out + piped.err, HasSubstr(name)) << row.what;
    // Stored again over the files the piped run stored.
    const Screen screen = RunInAConsole(row.args, dir.path());
    EXPECT_EQ(screen.status, row.status) << row.what;
    EXPECT_EQ(screen.lines, AsShown(piped.out + piped.err)) << row.what;
  }
}

TEST(WindowsCli, UsageErrorsExitWithTwo) {
  const Result r = RunCli({"rewrite", "a.binx"});
  EXPECT_EQ(r.status, 2U);
  EXPECT_THAT(r.err, StartsWith("binx-deadtime-cli: rewrite: missing OUTPUT\n"));
}

}  // namespace
}  // namespace binx
