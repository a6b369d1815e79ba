#include "record_report.h"

#include "binx_error.h"
#include "binx_layout.h"
#include "channel_time.h"

#include <cmath>

namespace binx {

void ReportRecords(FileImage& image, std::int32_t binVersion, const RecordVisitor& visit) {
  const HeaderLayout* layout = LayoutFor(binVersion);
  if (layout == nullptr) throw BinxError(ErrorKind::UnsupportedVersion);

  ExtendedPrecisionScope precision;
  bool referenceFound = false;
  std::uint8_t refDTenabled = 0;
  float refDeadTime = 0.0F;
  std::int64_t number = 0;
  WalkRecordHeaders(image, *layout, [&](const RecordHeader& header, std::int64_t offset) {
    RecordReport report;
    report.Number = ++number;
    report.Offset = offset;
    report.MeasType = header.MeasType;
    report.RecType = header.RecType;
    report.Roi = IsRoiRecord(header);
    report.PointCount = header.PointCount;
    report.DTenabled = header.DTenabled;
    report.DeadTime = header.DeadTime;
    report.Correctable = IsCorrectableRecord(header);
    if (report.Correctable) {
      report.ChannelTimeFails = ComputeChannelTime(header).Fault != FpFault::None;
      if (!referenceFound) {
        referenceFound = true;
        refDTenabled = header.DTenabled;
        refDeadTime = header.DeadTime;
        report.Agreement = ReferenceAgreement::Reference;
      } else if (std::isnan(header.DeadTime) || std::isnan(refDeadTime)) {
        report.Agreement = ReferenceAgreement::NotComparable;
      } else {
        // The flag byte itself is compared: 0 and 2 both mean uncorrected, yet they differ.
        const bool same = header.DTenabled == refDTenabled && header.DeadTime == refDeadTime;
        report.Agreement = same ? ReferenceAgreement::Agrees : ReferenceAgreement::Differs;
      }
    }
    visit(report);
  });
}

}  // namespace binx
