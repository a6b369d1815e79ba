#include "open_workflow.h"

#include "app_messages.h"
#include "dead_time_text.h"
#include "file_loading.h"

#include "core/binx_error.h"
#include "core/binx_layout.h"

namespace binx::app {

SurveyDisplay DisplayOf(const DeadTimeSurvey& survey, std::string_view decimalSeparator) {
  SurveyDisplay display;
  display.Consistent = survey.Consistent;
  display.Verdict = survey.Consistent ? messages::VerdictConsistent : messages::VerdictNotConsistent;
  display.ShowsDeadTime = survey.Consistent && survey.RefDTenabled == 1;
  if (display.ShowsDeadTime) display.DeadTimeText = FormatDeadTimeNs(survey.RefDeadTime, decimalSeparator);
  return display;
}

OpenedFile OpenBinxFile(const std::filesystem::path& path) {
  OpenedFile opened = LoadBinxFile(path);
  opened.Survey = SurveyDeadTime(opened.Image, opened.BinVersion);
  return opened;
}

OpenedFile LoadBinxFile(const std::filesystem::path& path) {
  OpenedFile opened;
  opened.Image = LoadBinxImage(path);
  const std::span<const std::uint8_t> bytes = opened.Image.Bytes();
  opened.Path = path;
  // The loader has refused every file without a supported version word, but the file may have
  // shrunk under it; the survey then fails on the first header.
  opened.BinVersion = bytes.size() >= 2 ? ReadVersionWord(bytes.first<2>()) : 0;
  if (LayoutFor(opened.BinVersion) == nullptr) throw BinxError(ErrorKind::StreamRead);
  return opened;
}

}  // namespace binx::app
