// Turns a child's value into one byte of the clear colour.
#pragma once

// The value times 255, truncated toward zero to a 32-bit integer, of which the low 8 bits count:
// values outside 0..1 wrap, as stored scenes expect. A product that is not a number or does not
// fit gives the smallest 32-bit integer, as the hardware conversion does, so the byte is 0.
inline unsigned char ColorComponent(double value) {
  const double product = value * 255.0;
  if (!(product > -2147483649.0 && product < 2147483648.0)) return 0;
  return static_cast<unsigned char>(static_cast<int>(product));
}
