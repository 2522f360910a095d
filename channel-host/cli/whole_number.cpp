// The reading of an option's whole number, on the C library's reading of a decimal number.
#include "channel-host/cli/whole_number.h"

#include <errno.h>
#include <stdlib.h>

bool ReadWholeArgument(const char* text, int least, int most, int* value) {
  char* end = nullptr;
  errno = 0;
  const long number = strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || number < least || number > most) return false;
  *value = static_cast<int>(number);
  return true;
}
