#pragma once

// Writes the text and its NUL into a record's room; the bytes after it keep what they held.
inline void CopyText(char* room, const char* text) {
  while ((*room++ = *text++) != '\0') {
  }
}
