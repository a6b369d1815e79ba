#include "dead_time_survey.h"

#include "binx_error.h"
#include "binx_layout.h"
#include "messages.h"

#include <cmath>
#include <stdexcept>

namespace binx {

DeadTimeSurvey SurveyDeadTime(FileImage& image, std::int32_t binVersion) {
  const HeaderLayout* layout = LayoutFor(binVersion);
  if (layout == nullptr) throw std::invalid_argument("SurveyDeadTime: no layout for this version");

  DeadTimeSurvey survey;
  // No early exit once the verdict is settled: a damaged record later in the file must
  // still be reported rather than hidden behind a verdict.
  WalkRecordHeaders(image, *layout, [&](const RecordHeader& header, std::int64_t) {
    if (!IsCorrectableType(header.MeasType)) return;
    if (!survey.Found) {
      survey.Found = true;
      survey.RefDTenabled = header.DTenabled;
      survey.RefDeadTime = header.DeadTime;
      return;
    }
    if (header.DTenabled != survey.RefDTenabled) survey.Consistent = false;
    // An ordered comparison with a NaN is an invalid operation.
    if (std::isnan(header.DeadTime) || std::isnan(survey.RefDeadTime)) {
      throw BinxError(messages::InvalidOperation);
    }
    if (header.DeadTime != survey.RefDeadTime) survey.Consistent = false;
  });
  return survey;
}

}  // namespace binx
