#include "command_batch.h"
#include "command_table.h"
#include "json_output.h"
#include "one_line.h"

#include "app/open_workflow.h"
#include "app/path_text.h"

#include <array>
#include <ostream>
#include <string>
#include <string_view>

namespace binx::cli {

namespace {

std::string SurveyText(const DeadTimeSurvey& survey) {
  const app::SurveyDisplay display = app::DisplayOf(survey, ".");
  std::string text = display.Verdict + '\n';
  if (display.Consistent) {
    text += std::string("Dead time correction enabled: ") + (display.ShowsDeadTime ? "yes" : "no") + '\n';
    if (display.ShowsDeadTime) text += "Dead time (ns): " + display.DeadTimeText + '\n';
  }
  return text;
}

}  // namespace

int Survey(const CommandLine& line, std::ostream& out, std::ostream& err) {
  static constexpr std::array<std::string_view, 1> names{"FILE"};
  CheckOperands("survey", line, names, true);
  const bool json = WantsJson("survey", line, "text");
  Batch batch = BatchOf("survey", line);
  if (json) FrameJson(batch);
  const bool several = batch.Files.size() > 1;
  const auto work = [&](std::size_t file) {
    const std::string& name = batch.Files[file];
    FileOutcome outcome;
    if (json) {
      Json object{{"file", name}};
      try {
        const app::OpenedFile opened = app::OpenBinxFile(app::PathFromUtf8(name));
        object = SurveyObject(name, opened.BinVersion, opened.Survey);
      } catch (const std::exception&) {
        AddCurrentError(object, outcome);
      }
      outcome.Out = JsonText(object, IndentOf(batch));
      return outcome;
    }
    const std::string text = SurveyText(app::OpenBinxFile(app::PathFromUtf8(name)).Survey);
    outcome.Out = several ? PrefixLines(text, OneLine(name) + '\t') : text;
    return outcome;
  };
  return RunBatch(batch, work, out, err) ? 0 : 1;
}

}  // namespace binx::cli
