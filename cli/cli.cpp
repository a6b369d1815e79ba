#include "cli.h"

#include "records_table.h"

#include "app/dead_time_text.h"
#include "app/error_text.h"
#include "app/file_loading.h"
#include "app/open_workflow.h"
#include "app/save_workflow.h"
#include "core/binx_error.h"
#include "core/binx_layout.h"
#include "core/messages.h"

#include <new>
#include <optional>
#include <ostream>
#include <sstream>

namespace binx::cli {

namespace {

constexpr const char* kVersion = "1.0.0.0";

constexpr const char* kUsage =
    "Usage: binx-deadtime-cli survey FILE\n"
    "       binx-deadtime-cli records FILE\n"
    "       binx-deadtime-cli rewrite INPUT OUTPUT (--dead-time NS | --no-correction)\n"
    "       binx-deadtime-cli --help | --version\n";

constexpr const char* kHelp =
    "binx-deadtime-cli: checks and changes the dead-time correction of BINX files\n"
    "(versions 6, 7 and 8).\n"
    "\n"
    "  survey FILE      tell whether the dead-time correction is the same throughout FILE\n"
    "                   and, if so, whether it is enabled and with which dead time\n"
    "  records FILE     list every record with its type, point count, DTenabled flag and\n"
    "                   dead time, marking those that differ from the first correctable one\n"
    "  rewrite INPUT OUTPUT --dead-time NS\n"
    "                   return the counts of every correctable record to uncorrected counts,\n"
    "                   correct them again with a dead time of NS nanoseconds and store the\n"
    "                   result at OUTPUT (which may be INPUT)\n"
    "  rewrite INPUT OUTPUT --no-correction\n"
    "                   store the uncorrected counts, with dead-time correction disabled\n"
    "  --help           show this text\n"
    "  --version        show the program's version\n"
    "\n"
    "OUTPUT is replaced only by a complete file; on any failure it is left as it was.\n"
    "Exit status: 0 done, 1 failed (the reason on standard error), 2 usage error.\n";

struct UsageError {};

int Survey(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 2) throw UsageError{};
  const app::OpenedFile opened = app::OpenBinxFile(args[1]);
  const app::SurveyDisplay display = app::DisplayOf(opened.Survey, ".");
  std::ostringstream text;
  text << display.Verdict << '\n';
  if (display.Consistent) {
    text << "Dead time correction enabled: " << (display.ShowsDeadTime ? "yes" : "no") << '\n';
    if (display.ShowsDeadTime) text << "Dead time (ns): " << display.DeadTimeText << '\n';
  }
  out << text.str();
  return 0;
}

int Records(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 2) throw UsageError{};
  app::OpenedFile opened;
  opened.Image = app::LoadBinxImage(args[1]);
  WriteRecordsTable(opened.Image, ReadVersionWord(opened.Image.Bytes().first<2>()), out);
  return 0;
}

int Rewrite(const std::vector<std::string>& args, std::ostream& out) {
  std::vector<std::string> positional;
  std::optional<std::string> deadTimeText;
  bool noCorrection = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--dead-time") {
      if (deadTimeText || i + 1 >= args.size()) throw UsageError{};
      deadTimeText = args[++i];
    } else if (arg.starts_with("--dead-time=")) {
      if (deadTimeText) throw UsageError{};
      deadTimeText = arg.substr(std::string("--dead-time=").size());
    } else if (arg == "--no-correction") {
      if (noCorrection) throw UsageError{};
      noCorrection = true;
    } else if (arg.starts_with("--")) {
      throw UsageError{};
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2 || deadTimeText.has_value() == noCorrection) throw UsageError{};

  app::OpenedFile opened = app::OpenBinxFile(positional[0]);
  const Extended requested = noCorrection ? 0.0L : app::ParseDeadTimeNs(*deadTimeText, ".");
  app::RewriteAndSave(opened, !noCorrection, requested, positional[1]);
  out << app::SavedMessage(positional[1]) << '\n';
  return 0;
}

}  // namespace

int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  try {
    if (arguments.empty()) throw UsageError{};
    const std::string& command = arguments[0];
    if (command == "--help" || command == "-h") {
      if (arguments.size() != 1) throw UsageError{};
      out << kHelp << '\n' << kUsage;
      return 0;
    }
    if (command == "--version") {
      if (arguments.size() != 1) throw UsageError{};
      out << "binx-deadtime-cli " << kVersion << '\n';
      return 0;
    }
    if (command == "survey") return Survey(arguments, out);
    if (command == "records") return Records(arguments, out);
    if (command == "rewrite") return Rewrite(arguments, out);
    throw UsageError{};
  } catch (const UsageError&) {
    err << kUsage;
    return 2;
  } catch (const std::bad_alloc&) {
    out.flush();
    err << app::WithFullStop(messages::OutOfMemory) << '\n';
    return 1;
  } catch (const std::exception& error) {
    out.flush();
    err << app::WithFullStop(error.what()) << '\n';
    return 1;
  }
}

}  // namespace binx::cli
