// The dictionary file of other fuzzing engines (AFL, libFuzzer) read into a FuzzDictionary.
#include <string.h>

#include "channel-host/fuzz/fuzz_dictionary.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/input_file.h"
#include "veltrane/base/shown_text.h"

namespace {

// Far above any dictionary's: the engines' own ones are a few kilobytes.
const unsigned long MaxDictionaryFileBytes = 16ul << 20;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of one line from `text` to `end` (no line break in it): its bytes in `entry`, or
// false with what is wrong in `why`. A blank or comment line gives an entry of no bytes.
bool ReadEntryLine(const char* text, const char* end, DictionaryEntry& entry, char* why,
                   size_t whySize) {
  entry.size = 0;
  while (text < end && (*text == ' ' || *text == '\t')) ++text;
  while (end > text && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) --end;
  if (text == end || *text == '#') return true;
  if (*text != '"') {
    // name="value" or name@level="value": a name of letters, digits, '_' and '@'.
    while (text < end && *text != '=' && *text != '"') ++text;
    if (text == end || *text != '=') {
      FormatText(why, whySize, "expected \"value\" or name=\"value\"");
      return false;
    }
    ++text;
    while (text < end && (*text == ' ' || *text == '\t')) ++text;
    if (text == end || *text != '"') {
      FormatText(why, whySize, "the value after '=' does not start with '\"'");
      return false;
    }
  }
  ++text;
  if (end - text < 1 || end[-1] != '"') {
    FormatText(why, whySize, "the value does not end with '\"' at the end of the line");
    return false;
  }
  --end;
  unsigned size = 0;
  while (text < end) {
    unsigned char byte = static_cast<unsigned char>(*text++);
    if (byte == '\\') {
      if (text == end) {
        FormatText(why, whySize, "the value ends in a lone '\\'");
        return false;
      }
      const char escaped = *text++;
      if (escaped == 'x') {
        const int high = end - text >= 2 ? HexDigit(text[0]) : -1;
        const int low = high >= 0 ? HexDigit(text[1]) : -1;
        if (low < 0) {
          FormatText(why, whySize, "\\x is not followed by two hexadecimal digits");
          return false;
        }
        byte = static_cast<unsigned char>(high << 4 | low);
        text += 2;
      } else if (escaped == '\\' || escaped == '"') {
        byte = static_cast<unsigned char>(escaped);
      } else {
        FormatText(why, whySize, "unknown escape \\%c (known: \\\\, \\\" and \\xNN)", escaped);
        return false;
      }
    } else if (byte == '"') {
      FormatText(why, whySize, "a '\"' inside the value is not escaped");
      return false;
    }
    if (size == MaxDictionaryEntrySize) {
      FormatText(why, whySize, "the value is longer than %u bytes", MaxDictionaryEntrySize);
      return false;
    }
    entry.bytes[size++] = byte;
  }
  if (size == 0) {
    FormatText(why, whySize, "the value is empty");
    return false;
  }
  entry.size = static_cast<unsigned char>(size);
  return true;
}

}  // namespace

bool ReadDictionaryFile(const char* path, FuzzDictionary& dictionary, char* error,
                        size_t errorSize) {
  WholeFile input;
  if (!input.Read(path, MaxDictionaryFileBytes, error, errorSize)) return false;
  const char* text = input.Text();
  const unsigned long size = input.Size();
  unsigned long line = 1;
  DictionaryEntry entry;
  char why[128];
  for (const char* start = text; start < text + size; ++line) {
    const char* end = static_cast<const char*>(memchr(start, '\n', text + size - start));
    if (!end) end = text + size;
    if (!ReadEntryLine(start, end, entry, why, sizeof why)) {
      FormatText(error, errorSize, "%s line %lu: %s", ShownPath(path).text, line, why);
      return false;
    }
    if (!dictionary.Add(entry.bytes, entry.size)) {
      FormatText(error, errorSize, "%s line %lu: more than %d dictionary values",
                 ShownPath(path).text, line, MaxDictionaryEntries);
      return false;
    }
    start = end + 1;
  }
  return true;
}
