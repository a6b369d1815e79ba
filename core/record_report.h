#pragma once

#include "file_image.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace binx {

// How a record's DTenabled and DeadTime stand against the reference record, the file's first
// correctable one.
enum class ReferenceAgreement {
  NotCorrectable,  // not compared: the record's type takes no part in dead-time correction
  Reference,       // the reference record itself
  Agrees,          // the same DTenabled byte and a numerically equal DeadTime
  Differs,
  NotComparable,   // its DeadTime or the reference's is a NaN: comparing them is invalid
};

// What the program knows of one record from its header alone.
struct RecordReport {
  std::int64_t Number = 0;  // 1 for the first record, in file order
  std::int64_t Offset = 0;  // of the header, in bytes from the start of the file
  std::uint8_t MeasType = 0;  // as stored; meaningless for an ROI record
  std::optional<std::uint8_t> RecType;  // none in versions 6 and 7
  bool Roi = false;  // region definitions, PointCount of them, and no counts
  std::int32_t PointCount = 0;
  std::uint8_t DTenabled = 0;
  float DeadTime = 0.0F;  // seconds, bit for bit as stored
  bool Correctable = false;
  ReferenceAgreement Agreement = ReferenceAgreement::NotCorrectable;
  // A correctable record whose channel time cannot be computed (no counts, a zero ramp rate,
  // a NaN range) makes every rewrite of the file fail; false for other records.
  bool ChannelTimeFails = false;
  // What identifies the measurement to the scientist, read for display only and never written:
  // RUN, SET, POSITION and GRAIN (GRAINNUMBER), signed 16-bit as stored, and SAMPLE, the bytes
  // its length byte counts (at most 20), as stored. Versions 6 and 7 hold them from byte 14,
  // version 8 a byte later, after RECTYPE.
  std::int16_t Run = 0;
  std::int16_t Set = 0;
  std::int16_t Position = 0;
  std::int16_t Grain = 0;
  std::string Sample;
  // The stimulation, for display only: LIGHTSOURCE, the byte after the type (0 none, 1 lamp,
  // 2 infrared, 3 calibration LED, 4 blue, 5 white, 6 green laser, 7 infrared laser), and
  // LIGHTPOWER after it, the percentage of the source's full power, as stored.
  std::uint8_t LightSource = 0;
  float LightPower = 0.0F;
};

using RecordVisitor = std::function<void(const RecordReport& report)>;

// Walks the headers of image with the layout of binVersion, from position 0: the first header
// is read without a test, then its counts are skipped (a cut-short last block simply ends the
// walk), and so on while records remain. Reads only the headers; moves the position. visit
// sees each record in file order, so that the records before a failure have been reported.
// Fails with "Stream read error" for a header cut short, "Range check error" for a PointCount
// outside 0 .. 536,870,909 (before that record is reported), and "This program only supports
// version 6, 7 and 8 BINX files" for any other binVersion.
void ReportRecords(FileImage& image, std::int32_t binVersion, const RecordVisitor& visit);

}  // namespace binx
