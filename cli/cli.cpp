#include "cli.h"

#include "command_line.h"
#include "command_table.h"
#include "did_you_mean.h"
#include "help_texts.h"
#include "one_line.h"

#include "app/error_text.h"
#include "app/failure.h"
#include "app/path_text.h"
#include "core/binx_error.h"
#include "core/messages.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <ostream>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

namespace binx::cli {

namespace {

// One name per line. No name is empty, so an empty line is passed over, and a carriage return
// before the newline ends the line of a list written on Windows rather than the name.
void ReadListedFiles(std::istream& list, const Command& command, const std::string& listName,
                     std::vector<std::string>& files) {
  std::string name;
  for (std::size_t number = 1; std::getline(list, name); ++number) {
    if (name.ends_with('\r')) name.pop_back();
    if (name.empty()) continue;
    // The system would be handed the name only up to the NUL, which is another file.
    if (name.find('\0') != std::string::npos) {
      throw UsageError(command.Name, "--files-from: line " + std::to_string(number) + " of '" + listName +
                                         "' holds a NUL byte");
    }
    files.push_back(std::move(name));
  }
}

// The FILEs named in listName ("-": standard input) go after those on the command line.
void AddListedFiles(const Command& command, const std::string& listName, std::vector<std::string>& files) {
  if (listName == "-") {
    ReadListedFiles(std::cin, command, listName, files);
    if (std::cin.bad()) throw BinxError(ErrorKind::StreamRead);
    return;
  }
  const std::filesystem::path path = app::PathFromUtf8(listName);
  std::error_code ignored;
  // A folder opens for reading and then reads as nothing at all.
  if (std::filesystem::is_directory(path, ignored)) throw app::CannotOpenError(path, EISDIR);
  errno = 0;
  std::ifstream list(path, std::ios::binary);
  if (!list) throw app::CannotOpenError(path, errno != 0 ? errno : EIO);
  ReadListedFiles(list, command, listName, files);
  if (list.bad()) throw app::CannotOpenError(path, errno != 0 ? errno : EIO);
}

int Dispatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  if (arguments.empty()) throw UsageError({}, "no command given");
  const std::string& first = arguments[0];
  if (std::ranges::find(ProgramOptions(), first) != ProgramOptions().end()) {
    if (arguments.size() != 1) throw UsageError({}, first + " takes no arguments");
    if (first == "--version") {
      out << kProgram << ' ' << BINX_VERSION << '\n';
    } else {
      out << kHelp << kFooter << '\n' << kUsage;
    }
    return 0;
  }
  const Command* command = FindCommand(first);
  if (command == nullptr) {
    if (LooksLikeOption(first)) throw UsageError({}, UnknownOption(first, ProgramOptions()));
    std::vector<std::string_view> names;
    for (const Command& known : Commands()) names.push_back(known.Name);
    throw UsageError({}, "unknown command '" + first + "'" + DidYouMean(MeantNames(first, names)));
  }
  CommandLine line = Parse(*command, std::span(arguments).subspan(1));
  if (line.Help) {
    out << command->Help << kJobsHelp << kSeveralHelp << kFooter;
    return 0;
  }
  if (line.FilesFrom) {
    // Said before the list is read, which may be all of standard input.
    if (command->Name == "rewrite" && !line.Rule) {
      throw UsageError("rewrite", "--files-from needs --output-dir, --suffix or --in-place");
    }
    AddListedFiles(*command, *line.FilesFrom, line.Operands);
  }
  return command->Body(line, out, err);
}

// The rows already listed go out before the reason the listing stopped. When a command fails
// and its output could not be written either, the command's own failure is the one reported.
int Fail(std::ostream& out, std::ostream& err, std::string_view message) {
  out.flush();
  err << OneLine(app::WithFullStop(message)) << '\n';
  return 1;
}

}  // namespace

int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  int status = 0;
  try {
    status = Dispatch(arguments, out, err);
  } catch (const UsageError& error) {
    err << OneLine(error.What) << '\n' << kUsage;
    return 2;
  } catch (const std::exception&) {
    return Fail(out, err, app::CurrentFailure().Message);
  }
  // A full disk or a closed pipe behind standard output must not pass for success; where files
  // failed, their reasons are what is reported.
  if (!out.flush() && status == 0) return Fail(out, err, messages::StreamWrite);
  return status;
}

}  // namespace binx::cli
