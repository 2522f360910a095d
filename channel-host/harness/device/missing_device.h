// Why the host has no device for a module, and how to give it one: said alike by validate for a
// check it skips and by fuzz for the runs it cannot make.
#pragma once

#include <stddef.h>

// "needs a device, and there is none..." with `error` (what making the device said) and, under
// Wine, the cause as the X display shows it, with the remedy; into `room`.
void DescribeMissingDevice(const char* error, char* room, size_t size);
