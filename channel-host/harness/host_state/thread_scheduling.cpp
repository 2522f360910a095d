// The calling thread's scheduling, the same on every platform: its processors shown as "0-3,8".
#include "channel-host/harness/host_state/thread_scheduling.h"

#include <string.h>

#include "veltrane/base/format_text.h"

namespace {

const int WordBits = static_cast<int>(sizeof(unsigned long) * 8);

bool Has(const unsigned long* mask, int processor) {
  // With 64-bit words, processor 70 is bit 6 of word 1.
  return (mask[processor / WordBits] >> (processor % WordBits)) & 1;
}

}  // namespace

void FormatProcessors(const unsigned long* mask, int words, char* room, size_t size) {
  // Stays when no bit is set; otherwise the first range overwrites it, because `used` is still 0.
  FormatText(room, size, "none");
  size_t used = 0;
  const int count = words * WordBits;
  for (int first = 0; first < count; ++first) {
    if (!Has(mask, first)) continue;
    int last = first;
    while (last + 1 < count && Has(mask, last + 1)) ++last;
    if (last == first) {
      FormatText(room + used, size - used, "%s%d", used ? "," : "", first);
    } else {
      FormatText(room + used, size - used, "%s%d-%d", used ? "," : "", first, last);
    }
    // Measured from the text itself, since a range may have been cut to fit.
    used = strlen(room);
    // Resumes after the range: for processors 0 to 3 and 8, "0-3" is written, then the scan goes
    // on from 4 and adds ",8".
    first = last;
  }
}
