#include "channel_time.h"

#include "correction_arithmetic.h"

namespace binx {

ChannelTime ComputeChannelTime(const RecordHeader& header) {
  {
    Plain a;
    const double seconds = SecondsPerChannel(a, header);
    if (a.Sound()) return {seconds, FpFault::None};
  }
  // Only the checked computation knows which fault comes first. It is kept, not thrown: the
  // record report shows it beside the record, and only the rewrite fails with it.
  Checked<KeepFirstFault> a;
  const double seconds = SecondsPerChannel(a, header);
  return {seconds, a.Noticed().First()};
}

}  // namespace binx
