// What every channel-host command shares: the command table, --help and the wrong-use error line.
#include "channel-host/cli/command_line.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

const Command* FindCommand(const char* name) {
  for (int i = 0; i < commandCount; ++i) {
    if (!strcmp(commands[i].name, name)) return &commands[i];
  }
  return nullptr;
}

bool AsksForHelp(int count, char** arguments) {
  for (int i = 0; i < count; ++i) {
    if (!strcmp(arguments[i], "--help") || !strcmp(arguments[i], "-h")) return true;
  }
  return false;
}

// The command's name is put into the hint with a leading space; a null command leaves both out,
// giving "channel-host --help".
int WrongUse(const char* command, const char* format, ...) {
  char message[MessageRoom];
  va_list arguments;
  va_start(arguments, format);
  FormatTextV(message, sizeof message, format, arguments);
  va_end(arguments);
  fprintf(stderr, "channel-host: %s (see channel-host%s%s --help)\n", message, command ? " " : "",
          command ? command : "");
  return ExitWrongUse;
}

// Walks the text one character at a time, so that a multi-byte character is copied whole and any
// byte that can't be shown is escaped alone.
void PrintJsonText(const char* text) {
  putchar('"');
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c;) {
    const size_t length = PrintableCharacterLength(c);
    // Tested before the printable case, which would otherwise copy a quote or backslash bare and
    // break the string.
    if (*c == '"' || *c == '\\') {
      printf("\\%c", *c);
    } else if (length) {
      fwrite(c, 1, length, stdout);
      c += length;
      continue;
    } else if (*c < 0x20) {
      printf("\\u%04x", *c);
    } else {
      // JSON has no \x escape, so the backslash is itself escaped: byte 0xFF is written \\xff,
      // which a reader decodes to the four characters \xff.
      printf("\\\\x%02x", *c);
    }
    ++c;
  }
  putchar('"');
}
