#pragma once

#include "opened_file.h"

#include "core/binx_error.h"
#include "core/channel_time.h"
#include "core/extended_float.h"
#include "core/record_report.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace binx::app {

// One row of a records listing: the core's report of the record, and for a record whose
// channel time cannot be computed (ChannelTimeFails), the fault that stops it.
struct ListedRecord {
  RecordReport Report;
  FpFault ChannelTimeFault = FpFault::None;
};

struct RecordListing {
  std::vector<ListedRecord> Records;  // in file order
  std::int64_t ReferenceNumber = 0;   // the reference record's Number; 0 when there is none
  // The error of the header that ended the listing before the end of the file.
  std::optional<BinxError> StoppedBy;
};

// Every record of file as the core's report sees it, up to a header that cannot be read.
// Reads the headers only; the file's image, its bytes and its position, is left as it was.
[[nodiscard]] RecordListing ListRecords(const OpenedFile& file);

// "TL", "OSL", … "XRF" for the types 0 .. 13, "-" for any other.
[[nodiscard]] const char* MeasTypeName(std::uint8_t measType);
// What every listing names the record: "ROI" for region definitions (whatever its MeasType
// byte holds), otherwise its type's MeasTypeName.
[[nodiscard]] const char* RecordTypeName(const RecordReport& report);

// How a record stands against the reference, as every listing writes it: "ref", "yes", "no"
// (a NaN dead time included), "-" for a record that is not correctable.
[[nodiscard]] const char* AgreementText(ReferenceAgreement agreement);

// Why a rewrite cannot process the record: "no points" for a record without counts,
// "cannot compute channel time: division by zero" (invalid operation, overflow) for the others
// whose channel time fails; empty for a record that can be rewritten or is not corrected.
[[nodiscard]] std::string RewriteRefusal(const ListedRecord& record);

// "The listing stops at record N: MESSAGE." for a listing that stopped; empty otherwise.
[[nodiscard]] std::string StopText(const RecordListing& listing);

// One record's counts as they stand in the file and as a save with the given settings would
// write them.
struct RecordCounts {
  RecordHeader Header;                // as stored; the defaults when it cannot be read
  ChannelTime Time;                   // of the record as stored
  std::vector<std::int32_t> Stored;   // empty when the count block is cut short
  std::vector<std::int32_t> Saved;    // empty when the rewrite fails
  std::optional<BinxError> RewriteError;
};

// record is one of ListRecords(file)'s reports. The counts a save would write come from the
// core's rewrite of a copy of this one record (header and counts), so the file's image is
// only read. The rewrite's error is returned, not thrown; its "Corrected count out of range
// in record N" names record.Number. A record whose header cannot be read at record.Offset
// fails with "Stream read error".
[[nodiscard]] RecordCounts ReadRecordCounts(const OpenedFile& file, const RecordReport& record,
                                            bool applyCorrection, Extended requestedDeadTimeNs);

// record's header and channel time alone, as ReadRecordCounts reads them, without its counts:
// enough to tell what its counts are plotted against. Fails as ReadRecordCounts does.
[[nodiscard]] RecordCounts ReadRecordHeaderAndTime(const OpenedFile& file, const RecordReport& record);

// The largest |saved - stored| / |stored| over the counts with stored != 0, as a percentage;
// nothing when no count is nonzero or the two differ in length.
[[nodiscard]] std::optional<double> LargestChangePercent(const std::vector<std::int32_t>& stored,
                                                         const std::vector<std::int32_t>& saved);

}  // namespace binx::app
