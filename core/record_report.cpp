#include "record_report.h"

#include "binx_error.h"
#include "binx_layout.h"
#include "channel_time.h"
#include "little_endian.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace binx {

namespace {

constexpr std::size_t kSampleCapacity = 20;

std::int16_t I16At(const RecordHeader& header, std::size_t offset) {
  return static_cast<std::int16_t>(header.Bytes[offset] | (header.Bytes[offset + 1] << 8));
}

void ReadIdentity(const RecordHeader& header, RecordReport& report) {
  // RUN, SET, POSITION, GRAINNUMBER, then CURVENO, XCOORD and YCOORD, then SAMPLE's length.
  const std::size_t run = header.Layout->RecType < 0 ? 14 : 15;
  report.Run = I16At(header, run);
  report.Set = I16At(header, run + 2);
  report.Position = I16At(header, run + 4);
  report.Grain = I16At(header, run + 6);
  const std::size_t sampleLength = run + 14;
  const std::size_t length = std::min<std::size_t>(header.Bytes[sampleLength], kSampleCapacity);
  const auto* first = reinterpret_cast<const char*>(header.Bytes.data() + sampleLength + 1);
  report.Sample.assign(first, length);
  // LIGHTSOURCE and LIGHTPOWER follow the type byte in every version, the power unaligned.
  const auto source = static_cast<std::size_t>(header.Layout->MeasType) + 1;
  report.LightSource = header.Bytes[source];
  report.LightPower = ReadF32LE(header.Bytes.data() + source + 1);
}

}  // namespace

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
    ReadIdentity(header, report);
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
