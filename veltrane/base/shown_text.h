// Text from outside as a one-line message shows it: bytes that are not printable UTF-8 written
// as \xNN, so that the line is valid UTF-8 and moves no terminal. A path the user gave is shown
// whole (ShownPath): it is theirs to copy from the message. Text that comes from a module or its
// file (a name it gave, what it said) is bounded (ShownText): longer than ShownTextLimit, it is
// cut in its middle, so that what follows it in the line (the reason) always shows.
//
//   FormatText(error, size, "%s: cannot open it: %s", ShownPath(path).text, reason);
#pragma once

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

inline constexpr size_t ShownTextLimit = 120;

// The longest path, in bytes, that any platform here takes; a longer one is refused as such.
inline constexpr size_t PathLimit = 4095;
// Room for a one-line message that names a path: the path whole, each byte escaped at worst,
// and the rest of the line.
inline constexpr size_t MessageRoom = 4 * PathLimit + 1024;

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

// How many bytes of the text the character at `at` takes, and how many it takes shown.
inline size_t TextUnitLength(const unsigned char* at) {
  const size_t length = PrintableCharacterLength(at);
  return length ? length : 1;
}
inline size_t ShownUnitLength(const unsigned char* at) {
  const size_t length = PrintableCharacterLength(at);
  return length ? length : 4;
}

// How many bytes the whole text takes shown.
inline size_t ShownTextLength(const unsigned char* bytes) {
  size_t total = 0;
  for (const unsigned char* at = bytes; *at; at += TextUnitLength(at)) total += ShownUnitLength(at);
  return total;
}

// Writes the character at `at` as shown at `room + used`, and counts it in `used`.
inline void AppendShownUnit(const unsigned char* at, char* room, size_t& used) {
  const size_t length = PrintableCharacterLength(at);
  if (length) {
    memcpy(room + used, at, length);
    used += length;
  } else {
    const char digits[] = "0123456789abcdef";
    const char escaped[4] = {'\\', 'x', digits[*at >> 4], digits[*at & 15]};
    memcpy(room + used, escaped, 4);
    used += 4;
  }
}

struct ShownText {
  explicit ShownText(const char* raw) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(raw ? raw : "");
    const size_t total = ShownTextLength(bytes);
    const size_t head = total <= ShownTextLimit ? total : ShownTextLimit * 2 / 5;
    const size_t tailFrom = total <= ShownTextLimit ? total : total - (ShownTextLimit - head - 3);
    size_t used = 0, shown = 0;
    bool cut = false;
    for (const unsigned char* at = bytes; *at; at += TextUnitLength(at)) {
      const size_t length = ShownUnitLength(at);
      if (shown + length <= head || shown >= tailFrom) {
        AppendShownUnit(at, text, used);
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
};

// A path whole, escaped as ShownText escapes; `text` lives as long as the object.
class ShownPath {
 public:
  explicit ShownPath(const char* raw) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(raw ? raw : "");
    const size_t total = ShownTextLength(bytes);
    room = static_cast<char*>(malloc(total + 1));
    if (!room) {
      text = "(a path there is no memory to show)";
      return;
    }
    size_t used = 0;
    for (const unsigned char* at = bytes; *at; at += TextUnitLength(at))
      AppendShownUnit(at, room, used);
    room[used] = '\0';
    text = room;
  }
  ~ShownPath() { free(room); }
  ShownPath(const ShownPath&) = delete;
  ShownPath& operator=(const ShownPath&) = delete;

  const char* text;

 private:
  char* room;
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
