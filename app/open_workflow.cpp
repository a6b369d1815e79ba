#include "open_workflow.h"

#include "dead_time_text.h"
#include "file_loading.h"

#include "core/messages.h"

namespace binx::app {

SurveyDisplay DisplayOf(const DeadTimeSurvey& survey, std::string_view decimalSeparator) {
  SurveyDisplay display;
  display.Consistent = survey.Consistent;
  display.Verdict = survey.Consistent ? messages::VerdictConsistent : messages::VerdictNotConsistent;
  display.ShowsDeadTime = survey.Consistent && survey.RefDTenabled == 1;
  if (display.ShowsDeadTime) display.DeadTimeText = FormatDeadTimeNs(survey.RefDeadTime, decimalSeparator);
  return display;
}

OpenedBinx OpenBinxFile(const std::filesystem::path& path, std::string_view decimalSeparator) {
  LoadedFile loaded = LoadBinxFile(path);
  OpenedBinx opened;
  opened.BinVersion = loaded.BinVersion;
  opened.VersionSupported = loaded.VersionSupported;
  if (!loaded.VersionSupported) return opened;
  opened.Image = std::move(loaded.Image);
  opened.Survey = SurveyDeadTime(opened.Image, opened.BinVersion);
  opened.Display = DisplayOf(opened.Survey, decimalSeparator);
  return opened;
}

}  // namespace binx::app
