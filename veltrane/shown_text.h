// Text from outside (a path the user gave, a name read from a file, what a module said) as a
// one-line message shows it: bytes that are not printable UTF-8 written as \xNN, and text longer
// than ShownTextLimit cut in its middle, so that what follows it in the line (the reason) always
// shows and the line is valid UTF-8.
//
//   FormatText(error, size, "%s: cannot open it: %s", ShownText(path).text, reason);
#pragma once

#include <stddef.h>
#include <string.h>

inline constexpr size_t ShownTextLimit = 120;

// The length of the UTF-8 character that starts `at` (1 to 4), or 0 when the bytes there are not
// one, or are a control character.
inline size_t PrintableCharacterLength(const unsigned char* at) {
  const unsigned char lead = at[0];
  if (lead < 0x20 || lead == 0x7f) return 0;
  if (lead < 0x80) return 1;
  size_t length;
  unsigned int value;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, value = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, value = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, value = lead & 0x07u;
  } else {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((at[i] & 0xc0) != 0x80) return 0;
    value = value << 6 | (at[i] & 0x3fu);
  }
  const unsigned int least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < least[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  if (value >= 0x80 && value < 0xa0) return 0;  // C1 controls
  return length;
}

struct ShownText {
  explicit ShownText(const char* raw) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(raw ? raw : "");
    size_t total = 0;
    for (const unsigned char* at = bytes; *at; at += UnitLength(at)) total += ShownLength(at);
    const size_t head = total <= ShownTextLimit ? total : ShownTextLimit * 2 / 5;
    const size_t tailFrom = total <= ShownTextLimit ? total : total - (ShownTextLimit - head - 3);
    size_t used = 0, shown = 0;
    bool cut = false;
    for (const unsigned char* at = bytes; *at; at += UnitLength(at)) {
      const size_t length = ShownLength(at);
      if (shown + length <= head || shown >= tailFrom) {
        Append(at, used);
      } else if (!cut) {
        memcpy(text + used, "...", 3);
        used += 3;
        cut = true;
      }
      shown += length;
    }
    text[used] = '\0';
  }

  char text[ShownTextLimit + 8];

 private:
  static size_t UnitLength(const unsigned char* at) {
    const size_t length = PrintableCharacterLength(at);
    return length ? length : 1;
  }
  static size_t ShownLength(const unsigned char* at) {
    const size_t length = PrintableCharacterLength(at);
    return length ? length : 4;
  }
  void Append(const unsigned char* at, size_t& used) {
    const size_t length = PrintableCharacterLength(at);
    if (length) {
      memcpy(text + used, at, length);
      used += length;
    } else {
      const char digits[] = "0123456789abcdef";
      const char escaped[4] = {'\\', 'x', digits[*at >> 4], digits[*at & 15]};
      memcpy(text + used, escaped, 4);
      used += 4;
    }
  }
};

// True, with the one-line reason in `error`, when `path` is empty: it names no file, and the
// system would take it for the current folder or fail with a reason that does not say so.
inline bool RefusedEmptyPath(const char* path, char* error, size_t errorSize) {
  if (path[0]) return false;
  if (errorSize > 0) {
    const char reason[] = "the path is empty: it names no file";
    const size_t length = sizeof reason - 1 < errorSize - 1 ? sizeof reason - 1 : errorSize - 1;
    memcpy(error, reason, length);
    error[length] = '\0';
  }
  return true;
}
