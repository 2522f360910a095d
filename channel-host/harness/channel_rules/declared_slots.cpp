// The child slots a channel declares, in words.
#include "channel-host/harness/channel_rules/declared_slots.h"

#include "veltrane/base/format_text.h"

void DescribeDeclaredSlots(int declared, char* room, size_t size) {
  if (declared <= 0) {
    FormatText(room, size, "none");
  } else if (declared == 1) {
    FormatText(room, size, "only slot 0");
  } else {
    FormatText(room, size, "slots 0 to %d", declared - 1);
  }
}
