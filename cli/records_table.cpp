#include "records_table.h"

#include "app/dead_time_text.h"
#include "core/binx_layout.h"

#include <array>
#include <cmath>
#include <ostream>
#include <stdexcept>

namespace binx::cli {

namespace {

const char* MeasTypeName(std::uint8_t measType) {
  static constexpr std::array<const char*, 14> names{
      "TL", "OSL", "IRSL", "M-IR", "M-VIS", "TOL", "TRPOSL", "RIR", "RBR", "USER", "POSL", "SGOSL", "RL", "XRF"};
  return measType < names.size() ? names[measType] : "-";
}

}  // namespace

void WriteRecordsTable(FileImage& image, std::int32_t binVersion, std::ostream& out) {
  const HeaderLayout* layout = LayoutFor(binVersion);
  if (layout == nullptr) throw std::invalid_argument("WriteRecordsTable: no layout for this version");

  out << "record\toffset\ttype\tname\tpoints\tcorrectable\tdt_enabled\tdead_time_ns\tagrees\n";
  bool referenceFound = false;
  std::uint8_t refDTenabled = 0;
  float refDeadTime = 0.0F;
  std::int64_t number = 0;
  WalkRecordHeaders(image, *layout, [&](const RecordHeader& header, std::int64_t offset) {
    const bool correctable = IsCorrectableType(header.MeasType);
    const char* agrees = "-";
    if (correctable && !referenceFound) {
      referenceFound = true;
      refDTenabled = header.DTenabled;
      refDeadTime = header.DeadTime;
      agrees = "ref";
    } else if (correctable) {
      // A NaN never agrees; unlike the survey, listing does not stop at one.
      const bool same = header.DTenabled == refDTenabled && !std::isnan(header.DeadTime) &&
                        !std::isnan(refDeadTime) && header.DeadTime == refDeadTime;
      agrees = same ? "yes" : "no";
    }
    out << ++number << '\t' << offset << '\t' << static_cast<int>(header.MeasType) << '\t'
        << MeasTypeName(header.MeasType) << '\t' << header.PointCount << '\t'
        << (correctable ? "yes" : "no") << '\t' << static_cast<int>(header.DTenabled) << '\t'
        << app::FormatFixed(static_cast<double>(header.DeadTime) * 1e9, 3, ".") << '\t' << agrees << '\n';
  });
}

}  // namespace binx::cli
