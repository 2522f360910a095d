// Whole numbers read from a command line or a replay file, refused the same way on every
// platform, whatever the width of its `long`.
#pragma once

// `text` as a number from 0 to `highest`, decimal digits only, no sign, no space and no
// wrapping; false when it is anything else.
inline bool ReadWholeNumber(const char* text, unsigned long highest, unsigned long* value) {
  if (!*text) return false;
  unsigned long number = 0;
  for (const char* at = text; *at; ++at) {
    if (*at < '0' || *at > '9') return false;
    const unsigned long digit = static_cast<unsigned long>(*at - '0');
    if (digit > highest || number > (highest - digit) / 10) return false;
    number = number * 10 + digit;
  }
  *value = number;
  return true;
}

// `text` as a number from `least` to `most`, read as the C library reads a decimal number (space
// before it and a sign taken); false when it is anything else or out of that range.
bool ReadWholeArgument(const char* text, int least, int most, int* value);
