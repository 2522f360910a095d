// `channel-host new-module`: the folder of a new channel module, made from the SDK's templates
// with the module's name and a fresh type GUID.
#include "channel-host/commands/new_module_command.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "channel-host/cli/command_line.h"
#include "channel-host/cli/option_reader.h"
#include "channel-host/commands/module_folder.h"
#include "channel-host/commands/module_templates.h"
#include "channel-host/fuzz/new_file.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

namespace {

const char Verb[] = "new-module";
// The type record holds a name of up to 79 bytes; a class name that long is already unwieldy.
const size_t LongestName = 64;

// Words the module's name cannot be, each between spaces: C++'s own, the target names CMake
// keeps for itself, and the names the module's source itself gives.
const char TakenNames[] =
    " alignas alignof and and_eq asm auto bitand bitor bool break case catch char char16_t"
    " char32_t class compl const const_cast constexpr continue decltype default delete do double"
    " dynamic_cast else enum explicit export extern false float for friend goto if inline int"
    " long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected"
    " public register reinterpret_cast return short signed sizeof static static_assert"
    " static_cast struct switch template this thread_local throw true try typedef typeid"
    " typename union unsigned using virtual void volatile wchar_t while xor xor_eq"
    " all ALL_BUILD clean edit_cache help install INSTALL package PACKAGE package_source"
    " preinstall rebuild_cache RUN_TESTS test ZERO_CHECK"
    " TypeName TypeGuid LevelSlot DefaultPeriod CopyText LevelRecord GetType InitDLL GUID Value"
    " Ozm_Channel DirectGraphics ChannelType ChildCreation OzmFileSaver OzmFileLoader ";

// Whether `name`, an identifier, is one of TakenNames.
bool IsTaken(const char* name) {
  const size_t length = strlen(name);
  for (const char* at = strstr(TakenNames, name); at; at = strstr(at + 1, name)) {
    if (at[-1] == ' ' && at[length] == ' ') return true;
  }
  return false;
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Why NAME cannot name the module, or null when it can.
const char* NameFault(const char* name) {
  if (!IsLetter(name[0])) return "it must begin with a letter";
  for (const char* c = name; *c; ++c) {
    if (!IsLetter(*c) && !IsDigit(*c) && *c != '_') {
      return "it may hold only letters, digits and _ (it is a C++ class name and a CMake target)";
    }
  }
  if (strlen(name) > LongestName) return "it is longer than 64 characters";
  if (IsTaken(name)) return "C++, CMake or the module's source already uses that name";
  return nullptr;
}

// A type GUID made of random bytes, as text (the module's file name) and as a C++ initializer.
struct NewGuid {
  char text[37];
  char initializer[96];
};

bool MakeGuid(NewGuid* guid, char* error, size_t errorSize) {
  unsigned char b[16];
  if (!FillRandomBytes(b, sizeof b, error, errorSize)) return false;
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // a random GUID, version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // of the standard variant
  FormatText(guid->text, sizeof guid->text,
             "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
             b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
             b[15]);
  FormatText(guid->initializer, sizeof guid->initializer,
             "{0x%02X%02X%02X%02X, 0x%02X%02X, 0x%02X%02X, {0x%02X, 0x%02X, 0x%02X, 0x%02X, "
             "0x%02X, 0x%02X, 0x%02X, 0x%02X}}",
             b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
             b[14], b[15]);
  return true;
}

struct Filling {
  const char* word;
  const char* value;
};

// `text` with each @WORD@ of `fillings` in place; owned by the caller, null without memory.
char* Fill(const char* text, const Filling* fillings, int fillingCount, size_t* size) {
  char* filled = nullptr;
  // The first pass measures, the second writes.
  for (int pass = 0; pass < 2; ++pass) {
    size_t at = 0;
    for (const char* c = text; *c;) {
      const Filling* found = nullptr;
      for (int i = 0; i < fillingCount && !found; ++i) {
        if (!strncmp(c, fillings[i].word, strlen(fillings[i].word))) found = &fillings[i];
      }
      const char* piece = found ? found->value : c;
      const size_t length = found ? strlen(found->value) : 1;
      if (filled) memcpy(filled + at, piece, length);
      at += length;
      c += found ? strlen(found->word) : 1;
    }
    if (pass == 0) {
      filled = static_cast<char*>(malloc(at + 1));
      if (!filled) return nullptr;
    } else {
      filled[at] = '\0';
      *size = at;
    }
  }
  return filled;
}

// Makes `path` and every folder above it that is missing.
bool MakeFolders(char* path, char* error, size_t errorSize) {
  for (char* c = path + 1; *c; ++c) {
    if (*c != '/' && *c != '\\') continue;
    const char separator = *c;
    *c = '\0';
    const bool made = c[-1] == ':' || MakeFolder(path, error, errorSize);
    *c = separator;
    if (!made) return false;
  }
  return MakeFolder(path, error, errorSize);
}

// The folder DIR may be filled: missing or empty; otherwise false with why in `error`.
bool FolderIsFree(const char* folder, char* error, size_t errorSize) {
  switch (ExamineFolder(folder, error, errorSize)) {
    case FolderState::Missing:
    case FolderState::Empty:
      return true;
    case FolderState::NotEmpty:
      FormatText(error, errorSize,
                 "%s: the folder is there and not empty: name a new one with --dir",
                 ShownPath(folder).text);
      return false;
    case FolderState::NotAFolder:
      FormatText(error, errorSize, "%s: is there and is not a folder: name a new one with --dir",
                 ShownPath(folder).text);
      return false;
    case FolderState::Unknown:
      return false;
  }
  return false;
}

// Writes one template into `folder`; false with why in `error`.
bool WriteTemplate(const char* folder, const ModuleTemplate& file, const Filling* fillings,
                   int fillingCount, char* error, size_t errorSize) {
  size_t pathSize = 0;
  size_t textSize = 0;
  char* relative = Fill(file.path, fillings, fillingCount, &pathSize);
  char* text = Fill(file.text, fillings, fillingCount, &textSize);
  const size_t room = strlen(folder) + 1 + pathSize + 1;
  char* path = relative ? static_cast<char*>(malloc(room)) : nullptr;
  bool written = false;
  if (!path || !text) {
    FormatText(error, errorSize, "%s: no memory for the module's files", ShownPath(folder).text);
  } else {
    FormatText(path, room, "%s/%s", folder, relative);
    char* last = strrchr(path, '/');
    *last = '\0';
    const bool foldered = MakeFolders(path, error, errorSize);
    *last = '/';
    if (foldered) {
      const NewFileOutcome outcome = WriteNewFile(path, text, textSize, error, errorSize);
      if (outcome == NewFileNameTaken) {
        FormatText(error, errorSize, "%s: something else made it first", ShownPath(path).text);
      }
      written =
          outcome == NewFileWritten && (!file.runnable || MarkRunnable(path, error, errorSize));
      if (written) printf("  %s\n", path);
    }
  }
  free(path);
  free(text);
  free(relative);
  return written;
}

}  // namespace

int NewModuleCommand(int count, char** arguments) {
  const char* name = nullptr;
  const char* folder = nullptr;
  char error[MessageRoom];
  Option rows[] = {TextOption("--dir", &folder, "a folder")};
  const OptionTable table{rows, sizeof rows / sizeof *rows, "a value"};
  if (!ReadOptions(count, arguments, table, &name, error, sizeof error)) {
    return WrongUse(Verb, "%s", error);
  }
  if (!name) return WrongUse(Verb, "new-module needs the module's NAME");
  if (const char* fault = NameFault(name)) {
    return WrongUse(Verb, "\"%s\" cannot name a module: %s", ShownText(name).text, fault);
  }
  if (!folder) folder = name;
  if (!*folder) return WrongUse(Verb, "--dir needs a folder");
  NewGuid guid;
  if (!FolderIsFree(folder, error, sizeof error) || !MakeGuid(&guid, error, sizeof error)) {
    fprintf(stderr, "channel-host: %s\n", error);
    return ExitWrongUse;
  }
  char* root = static_cast<char*>(malloc(strlen(folder) + 1));
  if (!root) {
    fprintf(stderr, "channel-host: %s: no memory for the module's files\n", ShownPath(folder).text);
    return ExitWrongUse;
  }
  strcpy(root, folder);
  const bool made = MakeFolders(root, error, sizeof error);
  free(root);
  if (!made) {
    fprintf(stderr, "channel-host: %s\n", error);
    return ExitWrongUse;
  }
  printf("new module %s, type GUID %s, in %s:\n", name, guid.text, ShownPath(folder).text);
  const Filling fillings[] = {
      {"@NAME@", name}, {"@GUID@", guid.text}, {"@GUID_INITIALIZER@", guid.initializer}};
  for (int i = 0; i < moduleTemplateCount; ++i) {
    if (!WriteTemplate(folder, moduleTemplates[i], fillings, 3, error, sizeof error)) {
      fprintf(stderr, "channel-host: %s (the files above are left as written)\n", error);
      return ExitWrongUse;
    }
  }
  printf("check it with: CHANNEL_SDK=PACKAGE/sdk %s/ci/check.sh\n", ShownPath(folder).text);
  return 0;
}
