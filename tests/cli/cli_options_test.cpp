// The options of each command are written down in the command line's table, the manual page,
// the bash completion and the --help texts: the last three are checked against the table.
#include "tests/cli/run_cli.h"

#include "cli/command_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace binx {
namespace {

using Names = std::set<std::string>;
using testing::Result;
using testing::RunCli;
using testing::RunProgram;

const std::string kSource = BINX_SOURCE_DIR;

std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  EXPECT_TRUE(file) << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The long options that text names, "--jobs" in "--jobs N" or "*--jobs* _N_"; "--" alone is
// no option.
bool IsNameLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

Names LongOptionsIn(const std::string& text) {
  Names names;
  for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 1)) {
    if (at > 0 && IsNameLetter(text[at - 1])) continue;
    std::size_t end = at + 2;
    while (end < text.size() && IsNameLetter(text[end])) ++end;
    if (end > at + 2 && text[at + 2] >= 'a' && text[at + 2] <= 'z') names.insert(text.substr(at, end - at));
    at = end - 1;
  }
  return names;
}

Names LongOptionsOf(const cli::Command& command) {
  Names names;
  for (const cli::Option& option : command.Options) names.insert(std::string(option.Name));
  return names;
}

Names LongProgramOptions() {
  Names names;
  for (const std::string_view name : cli::ProgramOptions()) {
    if (name.starts_with("--")) names.insert(std::string(name));
  }
  return names;
}

// Every option of the table: the program's and each command's, short ones too.
Names AllOptions() {
  Names names;
  for (const std::string_view name : cli::ProgramOptions()) names.insert(std::string(name));
  for (const cli::Option& option : cli::HelpOptions()) names.insert(std::string(option.Name));
  for (const cli::Command& command : cli::Commands()) {
    for (const cli::Option& option : command.Options) names.insert(std::string(option.Name));
  }
  return names;
}

// The lines of a section of the manual page's source, from its "# NAME" up to the next.
std::vector<std::string> ManSection(const std::string& page, const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(page);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("# ")) {
      inside = line == "# " + name;
      continue;
    }
    if (inside) lines.push_back(line);
  }
  EXPECT_FALSE(lines.empty()) << "no section " << name;
  return lines;
}

// What the completion offers for the words, the last being completed, in a bare bash.
Names Completed(const std::vector<std::string>& words) {
  std::string script = "source \"$1\" || exit 1; COMP_WORDS=(";
  for (const std::string& word : words) script += "'" + word + "' ";
  script += "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=(); "
            "_binx_deadtime_cli binx-deadtime-cli \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\"; "
            "printf '%s\\n' \"${COMPREPLY[@]}\"";
  const Result r = RunProgram({"/bin/bash", "-c", script, "bash", kSource + "/packaging/binx-deadtime-cli.bash"});
  EXPECT_EQ(r.status, 0) << r.err;
  Names names;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) names.insert(line);
  }
  return names;
}

TEST(OptionTable, TheManualPageNamesEveryOptionAndEachCommandsInItsSynopsis) {
  const std::string page = ReadText(kSource + "/docs/man/binx-deadtime-cli.1.scd");
  // A command's synopsis is its line and the indented lines after it.
  std::map<std::string, std::string> synopses;
  std::string current;
  static constexpr std::string_view start = "*binx-deadtime-cli";
  for (const std::string& line : ManSection(page, "SYNOPSIS")) {
    if (line.starts_with(start)) {
      const std::size_t bold = line.find('*', start.size());
      current = line.substr(start.size(), bold - start.size());
      if (current.starts_with(' ')) current.erase(0, 1);
      synopses[current] += line.substr(bold + 1) + "\n";
    } else if (line.starts_with("\t")) {
      synopses[current] += line + "\n";
    }
  }
  EXPECT_EQ(LongOptionsIn(synopses[""]), LongProgramOptions()) << "the program's own synopsis";
  for (const cli::Command& command : cli::Commands()) {
    const std::string name(command.Name);
    ASSERT_TRUE(synopses.contains(name)) << "no synopsis of " << name;
    EXPECT_EQ(LongOptionsIn(synopses[name]), LongOptionsOf(command)) << "the synopsis of " << name;
  }
  EXPECT_EQ(synopses.size(), cli::Commands().size() + 1) << "a synopsis of a command the program does not have";

  // Each option is an entry of OPTIONS, its names in bold on the entry's first line.
  Names entries;
  for (const std::string& line : ManSection(page, "OPTIONS")) {
    if (!line.starts_with("*-")) continue;
    // Between the first and second star, the third and fourth, ...: "*-h*, *--help*".
    std::istringstream parts(line);
    std::string part;
    for (bool bold = false; std::getline(parts, part, '*'); bold = !bold) {
      const std::size_t letter = part.find_first_not_of('-');
      if (bold && part.starts_with('-') && letter != std::string::npos && part[letter] >= 'a' && part[letter] <= 'z') {
        entries.insert(part);
      }
    }
  }
  EXPECT_EQ(entries, AllOptions()) << "the entries of OPTIONS";
}

TEST(OptionTable, TheBashCompletionOffersTheCommandsAndTheirOptions) {
  Names commands;
  for (const cli::Command& command : cli::Commands()) commands.insert(std::string(command.Name));
  EXPECT_EQ(Completed({"binx-deadtime-cli", ""}), commands);
  EXPECT_EQ(Completed({"binx-deadtime-cli", "-"}), LongProgramOptions());
  for (const cli::Command& command : cli::Commands()) {
    Names options = LongOptionsOf(command);
    for (const cli::Option& option : cli::HelpOptions()) {
      if (option.Name.starts_with("--")) options.insert(std::string(option.Name));
    }
    EXPECT_EQ(Completed({"binx-deadtime-cli", std::string(command.Name), "--"}), options) << command.Name;
  }
}

TEST(OptionTable, EachHelpNamesTheOptionsItsCommandTakes) {
  const Result program = RunCli({"--help"});
  ASSERT_EQ(program.status, 0) << program.err;
  // The program's help names them all, and each command with what it works on.
  Names all;
  for (const std::string& name : AllOptions()) {
    if (name.starts_with("--")) all.insert(name);
  }
  EXPECT_EQ(LongOptionsIn(program.out), all);
  for (const cli::Command& command : cli::Commands()) {
    const std::string name(command.Name);
    EXPECT_THAT(program.out, ::testing::HasSubstr("\n  " + name + " ")) << name;
    const Result r = RunCli({name, "--help"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(LongOptionsIn(r.out), LongOptionsOf(command)) << "the help of " << name;
    // The usage shown with every usage error holds the lines of the command's own.
    std::istringstream usage(r.out.substr(0, r.out.find("\n\n") + 1));
    for (std::string line; std::getline(usage, line);) {
      if (line.starts_with("Usage: ")) line = line.substr(7);
      EXPECT_THAT(program.out, ::testing::HasSubstr(line + "\n")) << name;
    }
  }
}

}  // namespace
}  // namespace binx
