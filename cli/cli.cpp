#include "cli.h"

#include "command_line.h"
#include "command_table.h"
#include "did_you_mean.h"
#include "file_list.h"
#include "help_texts.h"
#include "one_line.h"

#include "app/error_text.h"
#include "app/failure.h"
#include "app/path_text.h"
#include "core/binx_error.h"
#include "core/messages.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

namespace binx::cli {

namespace {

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
  if (line.FilesFrom && line.Files0From) {
    throw UsageError(command->Name, "--files-from and --files0-from cannot be given together");
  }
  if (line.FilesFrom || line.Files0From) {
    const std::string option = line.FilesFrom ? "--files-from" : "--files0-from";
    // Said before the list is read, which may be all of standard input.
    if (command->Name == "rewrite" && !line.Rule) {
      throw UsageError("rewrite", option + " needs --output-dir, --suffix or --in-place");
    }
    try {
      AddListedFiles(line.FilesFrom ? *line.FilesFrom : *line.Files0From,
                     line.FilesFrom ? ListSeparator::LineEnd : ListSeparator::Nul, line.Operands);
    } catch (const FileListError& error) {
      throw UsageError(command->Name, option + ": " + error.what());
    }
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
