// The child slots a channel declares, in words for a message about a slot it lacks.
#pragma once

#include <stddef.h>

// "none", "only slot 0" or "slots 0 to N", for `declared` slots.
void DescribeDeclaredSlots(int declared, char* room, size_t size);
