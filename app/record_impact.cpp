#include "record_impact.h"

namespace binx::app {

RecordImpact ImpactOfRecord(const OpenedFile&, const ListedRecord& record, const ImpactSettings&) {
  RecordImpact impact;
  impact.Number = record.Report.Number;
  return impact;
}

FileImpact ImpactOfFile(const OpenedFile& file, const RecordListing& listing,
                        const ImpactSettings& settings,
                        const std::function<bool(std::size_t, std::size_t)>& progress) {
  FileImpact impact;
  for (std::size_t i = 0; i < listing.Records.size(); ++i) {
    if (progress && !progress(i, listing.Records.size())) break;
    impact.Records.push_back(ImpactOfRecord(file, listing.Records[i], settings));
  }
  return impact;
}

std::string ImpactLine(const FileImpact&, const ImpactSettings&, std::string_view) { return {}; }

}  // namespace binx::app
