#include "dead_time_survey.h"

#include "binx_error.h"
#include "record_report.h"

namespace binx {

DeadTimeSurvey SurveyDeadTime(FileImage& image, std::int32_t binVersion) {
  DeadTimeSurvey survey;
  // No early exit once the verdict is settled: a damaged record later in the file must
  // still be reported rather than hidden behind a verdict.
  ReportRecords(image, binVersion, [&](const RecordReport& record) {
    switch (record.Agreement) {
      case ReferenceAgreement::Reference:
        survey.Found = true;
        survey.RefDTenabled = record.DTenabled;
        survey.RefDeadTime = record.DeadTime;
        break;
      case ReferenceAgreement::Differs:
        survey.Consistent = false;
        break;
      case ReferenceAgreement::NotComparable:
        // An ordered comparison with a NaN is an invalid operation.
        throw BinxError(ErrorKind::InvalidOperation);
      case ReferenceAgreement::Agrees:
      case ReferenceAgreement::NotCorrectable:
        break;
    }
  });
  return survey;
}

}  // namespace binx
